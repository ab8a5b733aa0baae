// The game's window types: which are made through the creator map, which
// by the game's factory, and which files give no window.
#include <gtest/gtest.h>

#include <memory>

#include <pugixml.hpp>

#include "engine/windows/Dialogs.h"
#include "game/screens/ExtendedConfirm.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/Title.h"
#include "game/screens/WindowNames.h"

namespace {

// Checks how the type written in a window file becomes a window object, by three routes:
// CreateGameWindow on a parsed document, WindowCreatorMap by type string, and a KCWindowManager
// left with the factory it starts with. Each test calls gcGameWindows() before it touches a route,
// then tells the concrete class by dynamic_cast. Make takes ownership of what it gets, so a
// refused document shows as an empty pointer.
std::unique_ptr<KCWindow> Make(const char* xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml));
    return std::unique_ptr<KCWindow>(CreateGameWindow(doc));
}

TEST(MenuFactory, FactoryTypesNeedTypeAndNameAndMatchExactly) {
    gcGameWindows();
    // The first row is the accepted one; the others drop an attribute or change the type. The two
    // lower-case rows spell types the factory does know, so they fail on letter case alone.
    struct Case {
        const char* xml;
        bool made;
    } cases[] = {
        {R"(<w _type="G_WINDOW_SIMPLE" _name="A"/>)", true},
        {R"(<w _type="G_WINDOW_SIMPLE"/>)", false},
        {R"(<w _name="A"/>)", false},
        {R"(<w _type="g_window_simple" _name="A"/>)", false},
        {R"(<w _type="gg_window_options" _name="A"/>)", false},
        {R"(<w _type="NO_SUCH_TYPE" _name="A"/>)", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<KCWindow> w = Make(c.xml);
        EXPECT_EQ(w != nullptr, c.made) << c.xml;
    }
    std::unique_ptr<KCWindow> simple = Make(R"(<w _type="G_WINDOW_SIMPLE" _name="A"/>)");
    ASSERT_TRUE(simple);
    EXPECT_NE(dynamic_cast<KCWindow_Simple*>(simple.get()), nullptr);
    EXPECT_EQ(simple->name, "A");
}

TEST(MenuFactory, MenuTypesAreMadeWhereTheyBelong) {
    gcGameWindows();
    // Through the creator map: the factory is never asked for them.
    for (const char* type : {"GG_WINDOW_CONFIRM_EX", "GG_WINDOW_PLAYERS", "GG_WINDOW_TITLE", "GG_WINDOW_TITLE_TOP"}) {
        EXPECT_TRUE(WindowCreatorMap::Has(type)) << type;
        EXPECT_EQ(gcGameWindows().Find(type), nullptr) << type;
    }
    // The mirror of the loop above: together they show that no listed type is known to both the
    // map and the factory, as such a type would fail one check of its pair.
    for (const char* type : {"GG_WINDOW_OPTIONS", "WindowSidebar", "GG_WINDOW_OFFERWALL", "G_WINDOW_EDITBOX"}) {
        EXPECT_FALSE(WindowCreatorMap::Has(type)) << type;
        EXPECT_NE(gcGameWindows().Find(type), nullptr) << type;
    }
    // A map type keeps the default name when the file gives none.
    std::unique_ptr<KCWindow> confirm(WindowCreatorMap::Create("GG_WINDOW_CONFIRM_EX"));
    // Create is given only the type string and no document, so nothing has set a name yet. The
    // assertion stops the test before a null window would be read.
    ASSERT_NE(dynamic_cast<gcWindow_ConfirmEx*>(confirm.get()), nullptr);
    EXPECT_EQ(confirm->name, "gWidnow");
}

TEST(MenuFactory, TitleTopWithoutItsAnchorWidgetStillAnswersThePointer) {
    gcGameWindows();
    pugi::xml_document doc;
    // GUI is empty, so Load finds no widget for the anchor, while the settings must still be read:
    // the colour as hexadecimal digits, and "10 20" as x 10 and y 20.
    ASSERT_TRUE(doc.load_string(R"(<w _type="GG_WINDOW_TITLE_TOP" _name="Title_Top"><GUI/>
        <settings text_color_highlight="FFFF0000" shift="10 20"/></w>)"));
    std::unique_ptr<KCWindow> w(WindowCreatorMap::Create("GG_WINDOW_TITLE_TOP"));
    auto* top = dynamic_cast<gcWindow_TitleTop*>(w.get());
    ASSERT_NE(top, nullptr);
    w->Load(doc.document_element());
    EXPECT_EQ(top->anchor, nullptr);
    EXPECT_EQ(top->highlightColor, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(top->shift.x, 10.0f);
    EXPECT_FLOAT_EQ(top->shift.y, 20.0f);
    // OnPointerMove runs here with a null anchor: it must return no widget, and the link must stay
    // unlit.
    EXPECT_EQ(w->OnPointerMove(), nullptr);
    EXPECT_FALSE(top->LinkLit());
}

TEST(MenuFactory, ManagersStartWithTheGameFactory) {
    gcGameWindows();
    KCWindowManager manager;
    // Addresses are compared, so the manager must hold the one shared factory and not another of
    // the same kind.
    EXPECT_EQ(manager.WindowFactory(), &gcTheGameWindowFactory());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<w _type="G_WINDOW_EDITBOX" _name="Players_EditBox"/>)"));
    KCWindow* w = manager.CreateFromDocument(doc, "edit.xml");
    ASSERT_NE(w, nullptr);
    EXPECT_NE(dynamic_cast<KCWindow_Editbox*>(w), nullptr);
    // Looks the window up by the name from its document, which ties the constant to the text
    // "Players_EditBox".
    EXPECT_EQ(manager.Find(gcWindowName::PlayersEditBox), w);
}

}  // namespace
