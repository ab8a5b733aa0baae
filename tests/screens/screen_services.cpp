// The screens' services: texts through the host's strings, and what a
// missing piece of wiring gives (reported through the assert hook, then
// stepped around).
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/core/Assert.h"
#include "engine/resources/StringTable.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"

namespace {

class StringsHost : public gcIdleScreenHost {
public:
    const KCStringTable* table = nullptr;
    const KCStringTable* Strings() override { return table; }
};

int g_reports = 0;
void CountReport(const char*, const char*, const char*, int) { ++g_reports; }

TEST(ScreenServices, TextsAreTheShippedStringsOrTheirKeys) {
    pugi::xml_document strings;
    ASSERT_TRUE(strings.load_file(VANTOR_SOURCE_DIR "/Resources/data/en/strings.xml"));
    KCStringTable table;
    table.LoadWorkbook(strings);
    StringsHost host;
    const gcScreenServices services{nullptr, nullptr, &host};
    EXPECT_EQ(services.Text("gp_start_btn_play"), u"gp_start_btn_play") << "no strings yet";
    host.table = &table;
    EXPECT_EQ(services.Text("gp_start_btn_play"), u"Play");
    EXPECT_EQ(services.Text("no_such_key"), u"no_such_key");
}

#ifdef NDEBUG
// A release build reports each missing piece once per ask and answers as
// if nothing were there.
TEST(ScreenServices, MissingWiringIsReportedAndSteppedAround) {
    g_reports = 0;
    const KCAssertHook previous = KCSetAssertHook(&CountReport);
    const gcScreenServices none;
    EXPECT_EQ(none.Game(), nullptr);
    EXPECT_EQ(none.App(), nullptr);
    EXPECT_EQ(none.Context(), nullptr);
    EXPECT_EQ(g_reports, 3);
    struct Work {
        bool ran = false;
        void Run() { ran = true; }
    } work;
    none.Host().RunFadeTransition(KEL::BindClosure<&Work::Run>(&work), gcFadeEnd::AfterWork);
    EXPECT_TRUE(work.ran) << "work behind a fade runs at once without a game";
    EXPECT_EQ(none.Text("gp_start_btn_play"), u"gp_start_btn_play");
    EXPECT_EQ(g_reports, 5);
    KCSetAssertHook(previous);
}
#endif

}  // namespace
