// The advertising registry (provider ids, the test provider that never
// starts, fake providers for tests) and the leaderboard names mapped to
// their identifiers, with the game's own files.
#include <gtest/gtest.h>

#include <string>

#include "game/app/Advertising.h"
#include "game/app/Leaderboards.h"
#include "game/app/Store.h"
#include "tests/app/shop_support.h"

namespace {

using shoptest::ShopTest;

// Names must match exactly. "AdMob" differs from "admob" in case and "admob " has a space at its
// end, so both give 11, as do the empty name and the unlisted "unity".
TEST(AdProviderId, Names) {
    const std::pair<const char*, int32_t> cases[] = {
        {"iad", 0},     {"iad_fs", 1},    {"admob", 2},      {"chartboost", 3}, {"adbuddiz", 4},
        {"adcolony", 5}, {"gamehouse", 6}, {"flurry", 7},     {"sponsorpay", 8}, {"tapjoy", 9},
        {"AdMob", 11},  {"", 11},         {"admob ", 11},    {"unity", 11},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(ParseAdProviderId(name), id) << '"' << name << '"';
}

// A provider that counts what the game asks of it.
struct FakeProvider : KIAdWrapper {
    // Points at the test's own counter, because the registry owns the provider; the counter has to
    // live as long as ShowInterstitial can be called.
    int* interstitials;
    explicit FakeProvider(int* counter) : interstitials(counter) {}
    bool Init(const KCPropertyMap&) override { return true; }
    void ShowOfferwall() override {}
    void ShowInterstitial(int32_t, const std::string&) override { ++*interstitials; }
    void Show(int32_t, const std::string&) override {}
    void Hide(int32_t, const std::string&) override {}
    void Dismiss() override {}
    void ShowBanner(const std::string&) override {}
    void ShowOffer(const std::string&) override {}
};

TEST(AdRegistry, TestProviderNeverRegisters) {
    pugi::xml_document doc;
    // Four definitions, among them two known names, one in the wrong case and one without a name.
    // None may leave an entry behind, hence a size of 0 and no provider under either known id.
    ASSERT_TRUE(doc.load_string(R"(<advertising><ad>
        <p><param key="name" value="admob"/><param key="app_id" value="x"/></p>
        <p><param key="name" value="chartboost"/></p>
        <p><param key="name" value="AdMob"/></p>
        <p><param key="app_id" value="no name"/></p>
    </ad></advertising>)"));
    KCAdRegistry registry;
    registry.Load(doc.document_element().child("ad"));
    EXPECT_EQ(registry.Size(), 0u);
    EXPECT_EQ(registry.Find(kAdAdMob), nullptr);
    EXPECT_EQ(registry.Find(kAdChartboost), nullptr);
    registry.Load(pugi::xml_node());  // no "ad" element: nothing
    EXPECT_EQ(registry.Size(), 0u);

    // Declared after the registry whose address it keeps, so it is destroyed first.
    KCAdWrapperTest test(&registry);
    KCPropertyMap definition;
    definition.SetString("name", "admob");
    EXPECT_FALSE(test.Init(definition));
    EXPECT_EQ(test.Registry(), &registry);
    EXPECT_EQ(&KCAdRegistry::Instance(), &KCAdRegistry::Instance());
    // Holds only while no test in this process fills the shared instance; the other tests work on
    // local registries for that reason.
    EXPECT_EQ(KCAdRegistry::Instance().Size(), 0u);
}

TEST(AdRegistry, FakeProvidersForTests) {
    KCAdRegistry registry;
    int shown = 0;
    registry.RegisterForTest(kAdAdMob, std::make_unique<FakeProvider>(&shown));
    ASSERT_NE(registry.Find(kAdAdMob), nullptr);
    KIAdWrapper* fake = registry.Find(kAdAdMob);
    // A definition for an id that has a provider is ignored.
    KCPropertyMap definition;
    definition.SetString("name", "admob");
    registry.AddProvider(definition);
    // Compares addresses: a provider built from the definition would be another object than the
    // fake.
    EXPECT_EQ(registry.Find(kAdAdMob), fake);
    fake->ShowInterstitial(2, "start_game");
    EXPECT_EQ(shown, 1);
    // Registering null takes the entry out. The registry owned the fake, so the pointer is not
    // used after this.
    registry.RegisterForTest(kAdAdMob, nullptr);
    EXPECT_EQ(registry.Find(kAdAdMob), nullptr);
    registry.RegisterForTest(kAdChartboost, std::make_unique<FakeProvider>(&shown));
    registry.Clear();
    EXPECT_EQ(registry.Size(), 0u);
}

// Six elements leave three entries: the second Score is a duplicate, Time has no identifier and
// one board has no name. The element called "other" still counts, so the tag name does not matter.
constexpr const char* kBoards = R"(<boards>
    <board name="Score" leaderboard_id="game.score"/>
    <board name="Stars" leaderboard_id="game.stars"/>
    <board name="Score" leaderboard_id="game.score2"/>
    <board name="Time"/>
    <board leaderboard_id="game.orphan"/>
    <other name="Empty" leaderboard_id=""/>
</boards>)";

TEST(LeaderboardIds, NamesToIdentifiers) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kBoards));
    KCLeaderboards boards;
    boards.Read(doc);
    EXPECT_EQ(boards.GetId("Score"), "game.score");  // the first of two
    EXPECT_EQ(boards.GetId("Stars"), "game.stars");
    EXPECT_EQ(boards.GetId("Time"), "");  // no identifier: skipped
    // Case matters in the lookup, and an unknown name reads as an empty string. Empty would read
    // the same way, which is why its presence is checked through Entries().
    EXPECT_EQ(boards.GetId("score"), "");
    EXPECT_EQ(boards.Entries().size(), 3u);  // Empty has an (empty) identifier
    EXPECT_EQ(boards.Entries().count("Empty"), 1u);
}

// Adds nothing to ShopTest; the new name puts these tests in a suite of their own.
class GameFiles : public ShopTest {};

TEST_F(GameFiles, AdvertisingAndLeaderboards) {
    const std::string ad = GameFile("ad");
    ASSERT_FALSE(ad.empty());
    KCDocumentRef doc = AcquireXmlDocument(ad);
    ASSERT_TRUE(doc);
    KCAdRegistry registry;
    // Loading a null node also leaves the registry empty, so without this check the size of 0
    // below could pass without any definition having been read.
    ASSERT_TRUE(doc->child("ad"));  // the document's element "ad"
    registry.Load(doc->child("ad"));
    doc.Reset();
    EXPECT_EQ(registry.Size(), 0u);
    EXPECT_EQ(registry.Find(kAdSponsorPay), nullptr);

    const std::string file = GameFile("leaderboard");
    ASSERT_FALSE(file.empty());
    KCLeaderboards boards;
    EXPECT_TRUE(boards.Load(file));
    EXPECT_FALSE(boards.GetId("Score").empty());
    EXPECT_FALSE(boards.GetId("Stars").empty());
    // The identifiers are not spelled out here, only required to be present and different, so the
    // shipped values can change without touching the test.
    EXPECT_NE(boards.GetId("Score"), boards.GetId("Stars"));
}

TEST_F(GameFiles, MissingLeaderboardsFileIsFatal) {
    // One file is cut off inside a tag, the other is not written at all. EXPECT_EXIT runs the load
    // in a child process, which must end with code 255 and name the file on standard error.
    gfxtest::WriteResource("cut.xml", "<boards><board name=\"Score\"");
    MountMain();
    for (const char* name : {"missing.xml", "cut.xml"}) {
        KCLeaderboards boards;
        EXPECT_EXIT(boards.Load(name), ::testing::ExitedWithCode(255), name) << name;
    }
}

}  // namespace
