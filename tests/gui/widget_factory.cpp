// The widget factory: every element name builds its widget with the common
// attributes, names are matched without regard to case and attributes
// exactly, unknown elements and missing required attributes are skipped,
// label texts are localised, screen-relative transforms are placed, and
// malformed files read without a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/Label.h"
#include "engine/gui/Panel.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/resources/StringTable.h"
#include "tests/gui/gui_support.h"

using namespace KEL;

namespace {

// Runs widget XML through the factory and checks what comes out. A test either reads a fixture
// file into the shared tree and looks widgets up by id, or hands one small element to CreateWidget
// and inspects the single result. Exercise takes a whole tree through loading, the input and
// update passes, drawing and release, so a crash in any of those stages fails the test. The tree
// starts empty for each test, since the framework builds a new fixture object every time.
class WidgetFactory : public guitest::GuiTest {
protected:
    // A fixture that cannot be opened gives an empty string, which does not parse, so the
    // assertion reports it. ASSERT_TRUE leaves only this helper: the calling test goes on with a
    // tree that was never filled.
    void LoadFixture(const std::string& name) {
        std::ifstream in(guitest::FixturePath(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        ASSERT_TRUE(doc.load_string(ss.str().c_str())) << name;
        tree.Load(doc.document_element());
    }
    // Builds, loads, runs every pass, draws and releases: nothing may crash.
    void Exercise(KCGuiTree& t) {
        // The second call loads an already loaded tree. Only one release follows below, so a
        // repeated load must not take further references.
        t.LoadResources();
        t.LoadResources();
        // The points are (0, 0), (100, 50), (512, 256) and (2000, 1000); the last lies outside the
        // 1024 x 768 default display.
        for (int p : {0, 100, 512, 2000}) {
            Move(*t.root, p, p / 2);
            Press(*t.root);
            Update(*t.root, 0.05f);
            Release(*t.root);
        }
        render->BeginFrame();
        t.Draw();
        render->EndFrame();
        t.ReleaseResources();
    }
    KCGuiTree tree;
};

}  // namespace

TEST_F(WidgetFactory, EveryElementBuildsItsWidget) {
    LoadFixture("all_widgets.xml");
    Exercise(tree);
    std::map<int, int> kindOf;
    // The depth lists reach nested widgets as well as top-level ones, but not the root. If two
    // widgets share an id, the later one overwrites the kind.
    for (const auto& list : tree.depthLists)
        for (KC_GUI_OBJECT* w : list) kindOf[w->event.id] = w->kind;
    const std::map<int, int> expected = {
        {10, 7},  {11, 1},  {12, 1},  {14, 2},  {15, 16}, {16, 13}, {17, 13}, {20, 9},
        {21, 15}, {22, 4},  {23, 14}, {24, 5},  {25, 11}, {26, 0},  {27, 0},
    };
    for (const auto& [id, kind] : expected) {
        // Checked before indexing because operator[] would insert a missing id with kind 0, which
        // is the very kind expected of 26 and 27. Stopping here also keeps the unchecked FindById
        // casts below from meeting a null.
        ASSERT_TRUE(kindOf.count(id)) << "no widget " << id;
        EXPECT_EQ(kindOf[id], kind) << "widget " << id;
    }
    // Skipped: an id spelled in lower case, an unknown element, a progress
    // bar without id, a check box without texture.
    EXPECT_EQ(tree.root->FindById(13), nullptr);
    EXPECT_EQ(tree.root->FindById(99), nullptr);
    EXPECT_EQ(tree.root->FindById(30), nullptr);
    // Also catches skipped elements that have no id to look up: had one been built, there would be
    // a tenth child.
    EXPECT_EQ(tree.root->children.size(), 9u);

    auto* panel = static_cast<KC_GUI_PANEL*>(tree.root->FindById(10));
    EXPECT_EQ(panel->children.size(), 6u);
    EXPECT_FALSE(panel->visible);  // VISIBLE before CONTEXT: children keep theirs
    EXPECT_TRUE(panel->children[0]->visible);
    EXPECT_FLOAT_EQ(panel->transform->position.x, 512.0f);
    EXPECT_FALSE(panel->drag.movable);
    ASSERT_TRUE(panel->grabScript);
    EXPECT_EQ(panel->grabScript->name, "onGrab");

    auto* enabled = static_cast<KC_GUI_BUTTON5*>(tree.root->FindById(11));
    auto* disabled = static_cast<KC_GUI_BUTTON5*>(tree.root->FindById(12));
    EXPECT_EQ(enabled->parent, panel);
    EXPECT_EQ(enabled->transform->parent, panel->transform);
    // The position stays relative to the panel; it is not shifted by the panel's 512.
    EXPECT_FLOAT_EQ(enabled->transform->position.x, -40.0f);
    EXPECT_TRUE(enabled->enabled);
    EXPECT_FALSE(disabled->enabled);
    EXPECT_EQ(disabled->state, KC_GUI_BUTTON5::Disabled);
    // Sizes given at load wait for the mesh on a check box.
    tree.LoadResources();
    auto* box = static_cast<KC_GUI_CHECKBOX5*>(tree.root->FindById(14));
    EXPECT_FLOAT_EQ(box->mesh->Width(), 20.0f);
    // Exercise has already loaded this tree twice and released it once, so exactly 5 also shows
    // that no reference was left over from it.
    EXPECT_EQ(Uses("button.png"), 5);  // one per user: two buttons, the slider, the pager's two
    tree.ReleaseResources();
    EXPECT_EQ(Uses("button.png"), 0);

    // Children come after every widget of their parent's depth.
    ASSERT_GE(tree.depthLists.size(), 2u);
    EXPECT_EQ(tree.depthLists[0].size(), 9u);
    // Widget 27 has children at this depth too, so they are added to the panel's six. The sum
    // leaves no room for children under other top-level widgets.
    EXPECT_EQ(tree.depthLists[1].size(), 6u + tree.root->FindById(27)->children.size());
}

TEST_F(WidgetFactory, BooleansNumbersAndTheCommonPart) {
    // The accepted values begin with 1, t, T, y or Y. An attribute that is present but empty
    // disables the widget, and so does "on".
    struct Case {
        const char* enable;
        bool value;
    } cases[] = {{"Yes", true}, {"1", true}, {"true", true}, {"T", true}, {"y", true},
                 {"on", false}, {"", false}, {"0", false}, {"no", false}, {"false", false}};
    for (const Case& c : cases) {
        std::string xml = std::string("<BUTTON5 ID='3x' TEXTURE='button.png' ENABLE='") + c.enable + "'/>";
        std::unique_ptr<KC_GUI_OBJECT> w = CreateWidget(Parse(xml.c_str()));
        ASSERT_TRUE(w) << c.enable;
        EXPECT_EQ(w->enabled, c.value) << c.enable;
        EXPECT_EQ(w->event.id, 3);  // leading digits only
    }
    std::unique_ptr<KC_GUI_OBJECT> w = CreateWidget(Parse(
        "<Button5 ID='abc' TEXTURE='button.png'><TRANSFORM>1 2 3</TRANSFORM><SIZE>7</SIZE>"
        "<POSITION>15 25 99</POSITION></Button5>"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->event.id, 0);
    EXPECT_FLOAT_EQ(w->transform->position.x, 15.0f);  // short TRANSFORM changes nothing
    // The scale is the telling check: POSITION sets x as well, so 15 alone would not show that the
    // three-number TRANSFORM was ignored.
    EXPECT_FLOAT_EQ(w->transform->scale.x, 1.0f);
    // The first two lack a required texture attribute; BUTTON is not a known element name. Each
    // gives a null pointer.
    EXPECT_EQ(CreateWidget(Parse("<BUTTON5 ID='1'/>")), nullptr);
    EXPECT_EQ(CreateWidget(Parse("<CHECKBOX_IOS ID='1' TX_PANEL='a'/>")), nullptr);
    EXPECT_EQ(CreateWidget(Parse("<BUTTON ID='1' TEXTURE='b'/>")), nullptr);
    // A disabled container keeps its children's flags but hides them from the passes.
    std::unique_ptr<KC_GUI_OBJECT> panel = CreateWidget(Parse(
        "<PANEL ID='1' TEXTURE='panel.png' ENABLE='0'><CONTEXT><BUTTON5 ID='2' TEXTURE='button.png'/></CONTEXT></PANEL>"));
    ASSERT_TRUE(panel);
    // Unlike SetEnabled, which passes its value down to descendants, ENABLE in the file touches
    // only the panel's own flag.
    EXPECT_TRUE(panel->FindById(2)->enabled);
    EXPECT_EQ(panel->DispatchPointerMove(), nullptr);
}

TEST_F(WidgetFactory, LabelsAreLocalisedLiterally) {
    pugi::xml_document strings;
    ASSERT_TRUE(strings.load_string(
        "<Workbook><Worksheet><Table>"
        "<Row><Cell><Data>TITLE_KEY</Data></Cell><Cell><Data>Hello %s %n</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>"));
    // The first cell of a row is the key and the second its text. The percent signs must survive
    // unchanged, so the text may not pass through printf-style formatting.
    KCStringTable table;
    table.LoadWorkbook(strings);
    LoadFixture("all_widgets.xml");
    LocalizeWidgetTree(tree.root.get(), table);
    EXPECT_EQ(static_cast<KC_GUI_WLABEL*>(tree.root->FindById(16))->text, u"Hello %s %n");
    EXPECT_EQ(static_cast<KC_GUI_WLABEL*>(tree.root->FindById(17))->text, u"100%s done");  // key kept
    // A null root is accepted and does nothing.
    LocalizeWidgetTree(nullptr, table);
}

TEST_F(WidgetFactory, ScreenRelativeTransforms) {
    KS_TRANSFORM3_AUTO t;
    LoadTransformAuto(t, Parse("<T auto_x='0.5'>10 20 0 0 0 0 0 0 0 1 1 1</T>"));
    // 0.5 of the width 1024 replaces the 10 from the text. Without auto_y, y keeps its 20 and the
    // field stays negative, meaning not set.
    EXPECT_FLOAT_EQ(t.position.x, 512.0f);  // the default display is 1024 x 768
    EXPECT_FLOAT_EQ(t.position.y, 20.0f);
    EXPECT_FLOAT_EQ(t.auto_x, 0.5f);
    EXPECT_LT(t.auto_y, 0.0f);
    KS_TRANSFORM3_AUTO u;
    LoadTransformAuto(u, Parse("<T auto_y='1'>broken</T>"));
    EXPECT_FLOAT_EQ(u.position.x, 0.0f);
    // Unreadable numbers do not stop the automatic part: 1 x 768 is still applied, while x keeps
    // its default.
    EXPECT_FLOAT_EQ(u.position.y, 768.0f);
}

TEST_F(WidgetFactory, MalformedFilesReadWithoutACrash) {
    std::string deep;
    // None of the 5000 panels is closed, so this input is both truncated and far deeper than the
    // nesting limit.
    for (int i = 0; i < 5000; ++i) deep += "<PANEL ID='1' TEXTURE='panel.png'><CONTEXT>";
    const std::string cases[] = {
        "<GUI><BUTTON5 ID='1' TEXTURE='button.png'><CONTEXT><CHECKBOX ID='2' TEXT",
        "<GUI><BUTTON5 ID='99999999999999999999' TEXTURE=''><SIZE>1e30 nan</SIZE>"
        "<TRANSFORM>nan inf -inf 1e38 0 0 0 0 0 1e38 -1e38 0</TRANSFORM></BUTTON5></GUI>",
        "<GUI><CHECKBOX ID='-5' TEXTURE='missing.png' VISIBLE='maybe'><SIZE>-2147483648 2147483647</SIZE></CHECKBOX>"
        "<CHECKBOX_IOS ID='1' TX_PANEL='broken.png' TX_BTN='missing.png'/></GUI>",
        "<GUI><WLABEL ID='1' FONT='missing.xml' FONT_TEXTURE='missing.png' TEXT='%s%s%n' LINE_HEIGHT='-1' "
        "HOT_SPOT='12' FONT_COLOR='xyz'/><LINEBOX ID='1' TEXTURE='x' FONT='y' FONT_TEXTURE='z' MAXLEN='-3' "
        "MAXLENPIX='abc'><INPUT_AREA>1</INPUT_AREA></LINEBOX></GUI>",
        "<GUI><LISTBOX ID='1' LIST_TEXTURE='a' PANEL_TEXTURE='b' SLIDER12_TEXTURE='c' FONT='d' FONT_TEXTURE='e' "
        "VISIBLE_COUNT='0' ROW_TEXTURE='r' DRAW_COUNT='0'/><SLIDER13 ID='2' TEXTURE='t' START='5 5' END='5 5' "
        "MIN='3' MAX='3' STEP='0'/><SIMPLESLIDER ID='3' PROGRESS='missing.png' RUNNER='missing.png'/>"
        "<PAGE_NUMBER ID='4'><BUTTONS/></PAGE_NUMBER><PROGRESS_BAR ID='5'/><PANEL9 ID='6'><SIZE>-10 -10</SIZE></PANEL9></GUI>",
        "<GUI>" + deep,
        "",
        "not xml at all",
    };
    for (const std::string& xml : cases) {
        // Names the failing input by its start only, as the nested one is over 200,000 characters
        // long.
        SCOPED_TRACE(xml.substr(0, 60));
        doc.reset();
        // The result is ignored on purpose: pugixml keeps what it read before an error, and the
        // factory has to cope with that partial document or with none.
        doc.load_string(xml.c_str());
        KCGuiTree t;
        t.Load(doc.document_element());
        Exercise(t);
        // The extra one allows for the empty list that follows the deepest level.
        EXPECT_LE(t.depthLists.size(), static_cast<std::size_t>(kMaxWidgetNesting) + 1);
    }
}
