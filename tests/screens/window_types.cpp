// The game's window types: the one creator map the composition root fills
// (the engine's types and every game type, each making its class), which
// files give no window through a manager over it, and every window file of
// the shipped scenes file naming a type the map knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <typeindex>
#include <typeinfo>

#include <pugixml.hpp>

#include "engine/windows/Dialogs.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/Bars.h"
#include "game/screens/ExtendedConfirm.h"
#include "game/screens/Finish.h"
#include "game/screens/GameMenu.h"
#include "game/screens/GameStart.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/Help.h"
#include "game/screens/Levels.h"
#include "game/screens/OfferWall.h"
#include "game/screens/Options.h"
#include "game/screens/Packs.h"
#include "game/screens/Players.h"
#include "game/screens/Shop.h"
#include "game/screens/Sidebar.h"
#include "game/screens/Title.h"
#include "game/screens/Trophy.h"
#include "game/screens/TutorialStep.h"

namespace {

// The map is returned by value, while the services were given to the registration by reference.
// They are static so that whatever in the map or in its windows refers to them stays valid after
// the return; the tests of this file share them.
WindowCreatorMap GameTypes() {
    static gcIdleScreenHost host;
    static gcScreenServices screens{nullptr, nullptr, &host};
    WindowCreatorMap types;
    gcRegisterGameWindows(types, screens);
    return types;
}

TEST(GameWindowTypes, EveryTypeMakesItsClassAndOnlyTheRootsCallAddsThem) {
    const struct {
        const char* type;
        std::type_index made;
    } cases[] = {
        {"G_WINDOW_CONFIRM", typeid(KCWindow_Confirm)},
        {"G_WINDOW_EDITBOX", typeid(KCWindow_Editbox)},
        {"G_WINDOW_SIMPLE", typeid(KCWindow_Simple)},
        {"TWindow_GameFinish", typeid(gcWindow_GameFinish)},
        {"TWindow_GameMenu", typeid(gcWindow_GameMenu)},
        {"TWindow_GameStart", typeid(gcWindow_GameStart)},
        {"TWindow_HelpEx", typeid(gcWindow_HelpEx)},
        {"TWindow_Pack", typeid(gcWindow_Pack)},
        {"GG_WINDOW_CONFIRM_EX", typeid(gcWindow_ConfirmEx)},
        {"GG_WINDOW_PLAYERS", typeid(gcWindow_Players)},
        {"GG_WINDOW_TITLE", typeid(gcWindow_Title)},
        {"GG_WINDOW_TITLE_TOP", typeid(gcWindow_TitleTop)},
        {"TWindow_PackTutorial", typeid(gcWindow_PackTutorial)},
        {"TWindow_TutorialStep", typeid(gcWindow_TutorialStep)},
        {"GG_WINDOW_OPTIONS", typeid(gcWindow_Options)},
        {"WindowSidebar", typeid(gcWindow_Sidebar)},
        {"GG_WINDOW_LEVEL", typeid(gcWindow_Level)},
        {"GG_WINDOW_HELP", typeid(gcWindow_Help)},
        {"GG_WINDOW_TROPHY", typeid(gcWindow_Trophy)},
        {"GG_WINDOW_TROPHY_GET", typeid(gcWindow_TrophyGet)},
        {"GG_WINDOW_SUNIME", typeid(gcWindow_BarMoney)},
        {"GG_WINDOW_SHOP", typeid(gcWindow_Shop)},
        {"GG_WINDOW_HEALTH", typeid(gcWindow_BarHealth)},
        {"GG_WINDOW_OFFERWALL", typeid(gcWindow_Offerwall)},
    };
    const WindowCreatorMap types = GameTypes();
    // Built without any registration, to show which types a map knows from the start.
    const WindowCreatorMap engineOnly;
    for (const auto& c : cases) {
        // Create hands the window over to the caller, hence the unique_ptr. A type the map does
        // not know would give null, which has to stop the test before the window is read.
        std::unique_ptr<KCWindow> w(types.Create(c.type));
        ASSERT_NE(w, nullptr) << c.type;
        // typeid on the object gives its real class, so a creator that made only a base class of
        // the expected one would fail here.
        EXPECT_EQ(std::type_index(typeid(*w)), c.made) << c.type;
        // The name is the default that a window carries until a file is loaded, spelled just so in
        // the code.
        EXPECT_EQ(w->name, "gWidnow") << c.type;  // unloaded
        // Nothing registers itself: a map has only what it was given.
        const std::string type = c.type;
        // rfind from position 0 is a test for a prefix. "G_WINDOW_SIMPLE" passes, while
        // "GG_WINDOW_TITLE" differs at its second letter, so it counts as a game type that a fresh
        // map must not have.
        EXPECT_EQ(engineOnly.Has(type), type.rfind("G_WINDOW_", 0) == 0) << c.type;
    }
}

TEST(GameWindowTypes, FilesNeedTypeAndNameAndTypesMatchExactly) {
    const WindowCreatorMap types = GameTypes();
    // The manager keeps the address of the map, so the map is declared first and outlives it.
    KCWindowManager manager(nullptr, &types);
    // A window needs both a type and a name, and the type is compared with its case:
    // "g_window_simple" is refused although "G_WINDOW_SIMPLE" is known.
    const struct {
        const char* xml;
        bool made;
    } cases[] = {
        {R"(<w _type="G_WINDOW_SIMPLE" _name="A"/>)", true},
        {R"(<w _type="G_WINDOW_EDITBOX" _name="Players_EditBox"/>)", true},
        {R"(<w _type="GG_WINDOW_CONFIRM_EX" _name="C"/>)", true},
        {R"(<w _type="G_WINDOW_SIMPLE"/>)", false},
        {R"(<w _type="GG_WINDOW_CONFIRM_EX"/>)", false},
        {R"(<w _name="B"/>)", false},
        {R"(<w _type="g_window_simple" _name="B"/>)", false},
        {R"(<w _type="gg_window_options" _name="B"/>)", false},
        {R"(<w _type="NO_SUCH_TYPE" _name="B"/>)", false},
    };
    // Refused files are reported on stderr. The capture has to begin before the loop and is read
    // once after it, so the text holds the reports of all cases together.
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        EXPECT_EQ(manager.CreateFromDocument(doc, "w.xml") != nullptr, c.made) << c.xml;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unknown window type \"NO_SUCH_TYPE\""), std::string::npos) << err;
    EXPECT_NE(err.find("no _name"), std::string::npos) << err;
    // Three of the nine cases are valid; a refused file must leave no window behind in the
    // manager.
    EXPECT_EQ(manager.windows.size(), 3u);
    // Ties the name constant used by the game to the name in the file, and shows that the window
    // was made as an edit box and not as a plain window.
    EXPECT_NE(dynamic_cast<KCWindow_Editbox*>(manager.Find(gcWindowName::PlayersEditBox)), nullptr);
    // A window made from a document is given its manager by the manager itself.
    EXPECT_EQ(manager.Find("A")->manager, &manager);
}

TEST(GameWindowTypes, EveryWindowOfTheShippedScenesHasAKnownTypeAndAName) {
    const std::string res = VANTOR_SOURCE_DIR "/Resources/";
    pugi::xml_document scenes;
    ASSERT_TRUE(scenes.load_file((res + "data/share/main/other/scenes.xml").c_str()));
    const WindowCreatorMap types = GameTypes();
    int files = 0;
    for (pugi::xml_node scene : scenes.document_element().children()) {
        std::string file = scene.attribute("file").value();
        // Entries without a file name no window and are left out of the count.
        if (file.empty()) continue;
        // Turns "some/folder name.xml" into "some/folder/name.xml", a path that can be opened on
        // disk.
        std::replace(file.begin(), file.end(), ' ', '/');  // a resource name's folder ends at its space
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((res + file).c_str())) << file;
        const pugi::xml_node root = doc.document_element();
        EXPECT_TRUE(root.attribute("_name")) << file;
        EXPECT_TRUE(types.Has(root.attribute("_type").value())) << file << ": " << root.attribute("_type").value();
        ++files;
    }
    // A lower bound, so that a scenes file that lists next to nothing cannot pass unnoticed.
    EXPECT_GE(files, 40);
}

TEST(GameWindowTypes, TitleTopWithoutItsAnchorWidgetStillAnswersThePointer) {
    pugi::xml_document doc;
    // The GUI is left empty on purpose, so loading finds no widget to anchor to, while the
    // settings are still there to be read.
    ASSERT_TRUE(doc.load_string(R"(<w _type="GG_WINDOW_TITLE_TOP" _name="Title_Top"><GUI/>
        <settings text_color_highlight="FFFF0000" shift="10 20"/></w>)"));
    // The map is a temporary that is gone after this line, yet the window lives on; it can do so
    // because the services behind it are static.
    std::unique_ptr<KCWindow> w(GameTypes().Create("GG_WINDOW_TITLE_TOP"));
    auto* top = dynamic_cast<gcWindow_TitleTop*>(w.get());
    ASSERT_NE(top, nullptr);
    w->Load(doc.document_element());
    EXPECT_EQ(top->anchor, nullptr);
    // The colour is read as hexadecimal although the file gives it without a leading 0x.
    EXPECT_EQ(top->highlightColor, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(top->shift.x, 10.0f);
    EXPECT_FLOAT_EQ(top->shift.y, 20.0f);
    // With no anchor there is nothing to hit, so the pointer gets null and the link stays unlit;
    // the handler must cope with the null anchor and not reach through it.
    EXPECT_EQ(w->OnPointerMove(), nullptr);
    EXPECT_FALSE(top->LinkLit());
}

}  // namespace
