// Images, labels, movable and nine-part panels through synthetic input, and
// the factory reading every attribute of the kinds from one file.
#include "tests/gui/KindsTestSupport.h"

#include <cmath>

#include "engine/core/Callback.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/gui/LineBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/PageNumber.h"
#include "engine/gui/Panel.h"
#include "engine/gui/ProgressBar.h"
#include "engine/gui/Slider.h"

using namespace KEL;
using kindstest::KindsTest;

namespace {

using Kinds = KindsTest;

int Uses(KindsTest&, const char* name) {
    KCResourceFile* f = g_pResourceManager ? g_pResourceManager->Get(name) : nullptr;
    return f ? f->useCount : -1;
}

int Triangles(const std::vector<KCRecordedDraw>& draws) {
    int n = 0;
    for (const KCRecordedDraw& d : draws) n += d.primitiveCount;
    return n;
}

}  // namespace

TEST_F(Kinds, EveryKindOfTheFileIsBuiltWithItsAttributes) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(VANTOR_SOURCE_DIR "/tests/gui/fixtures/kinds/kinds_all.xml"));
    KCGuiTree tree;
    tree.Load(doc.child("GUI"));
    KC_GUI_OBJECT& root = *tree.root;
    // The PROGRESS_BAR without ID and the unknown element are skipped.
    ASSERT_EQ(root.children.size(), 10u);

    auto* label = dynamic_cast<KC_GUI_WLABEL*>(root.FindById(1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->kind, 13);
    EXPECT_EQ(label->text, u"txt_%s_key");
    EXPECT_EQ(label->lineHeight, 40u);
    EXPECT_EQ(label->textObject.hotSpot, 0);
    EXPECT_EQ(label->textObject.color, 0x80FF0000u);
    EXPECT_EQ(label->transform->position, KS_VECTOR3(100, 50, 0));

    auto* image = dynamic_cast<KC_GUI_IMAGE*>(root.FindById(2));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->animation->hotSpot, 0);
    EXPECT_EQ(image->animation->textureName, "corner.png");
    EXPECT_EQ(image->transform->position, KS_VECTOR3(10, 20, 0));

    auto* panel = dynamic_cast<KC_GUI_PANEL*>(root.FindById(3));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->drag.movable);
    ASSERT_NE(panel->grabScript, nullptr);  // the lower-case event and the empty name are ignored
    EXPECT_EQ(panel->grabScript->name, "onGrab");
    EXPECT_EQ(panel->transform->position, KS_VECTOR3(300, 200, 0));
    ASSERT_EQ(panel->children.size(), 1u);
    EXPECT_EQ(panel->children[0]->transform->parent, panel->transform);

    auto* nine = dynamic_cast<KC_GUI_PANEL9*>(root.FindById(4));
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->drag.movable);
    EXPECT_EQ(nine->textureNames[4], "mid.png");
    EXPECT_EQ(nine->width, 100.0f);  // a size before the pieces exist stays

    auto* box = dynamic_cast<KC_GUI_LINEBOX*>(root.FindById(5));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maxChars, 3u);
    EXPECT_EQ(box->maxPixels, 50);
    EXPECT_TRUE(box->GetText().empty());  // no font at load: the text is refused
    EXPECT_FLOAT_EQ(box->blinkPeriod, 0.25f);
    EXPECT_EQ(box->textColor, 0xFF0A141Eu);
    EXPECT_EQ(box->alignment, 3);  // alignment needs the font
    EXPECT_EQ(box->insetLeft, 6.0f);
    EXPECT_EQ(box->insetBottom, 3.0f);

    auto* list = dynamic_cast<KC_GUI_LISTBOX*>(root.FindById(6));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rows.size(), 3u);  // MAX_ROW is read after the rows
    EXPECT_EQ(list->maxRows, 2u);
    EXPECT_FLOAT_EQ(list->buttonDistance, 2.5f);
    EXPECT_EQ(list->shownRows, 2);  // DRAW_COUNT after VISIBLE_COUNT
    EXPECT_EQ(list->leftMargin, 3);
    EXPECT_EQ(list->upperMargin, -2);
    EXPECT_EQ(list->normalColor, 0xFF010203u);
    EXPECT_EQ(list->selectedColor, 0xFF040506u);
    EXPECT_EQ(list->rowTextureName, "edge.png");
    EXPECT_EQ(list->thirdTextureName, "unused.png");

    auto* bar = dynamic_cast<KC_GUI_PROGRESS_BAR*>(root.FindById(7));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->kind, 5);
    EXPECT_EQ(bar->background.textureName, "bar.png");

    auto* slider = dynamic_cast<KC_GUI_SLIDER13*>(root.FindById(8));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->hotSpots[0].a, 12.0f);
    EXPECT_EQ(slider->value, 50.0f);
    ASSERT_NE(slider->valueChanged, nullptr);
    EXPECT_EQ(slider->valueChanged->name, "onValue");

    auto* simple = dynamic_cast<KC_GUI_SIMPLE_SLIDER*>(root.FindById(9));
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->kind, 0);
    EXPECT_EQ(simple->runnerName, "runner.png");

    auto* pager = dynamic_cast<KCGUI_PageNumber*>(root.FindById(10));
    ASSERT_NE(pager, nullptr);
    EXPECT_FALSE(pager->pagination->drawDots);
    EXPECT_EQ(pager->pagination->previous->event.id, 11);
    EXPECT_EQ(pager->pagination->next->event.id, 12);
    EXPECT_EQ(pager->pagination->next->transform->position, KS_VECTOR3(100, 0, 0));
    EXPECT_EQ(pager->pagination->next->transform->parent, pager->transform);

    // Loading twice takes one reference per texture user, releasing drops them all.
    tree.LoadResources();
    EXPECT_EQ(label->textObject.color, 0x80FF0000u);  // loading keeps the label's own opacity
    const int panelUses = Uses(*this, "panel.png");
    tree.LoadResources();
    EXPECT_EQ(Uses(*this, "panel.png"), panelUses);
    tree.ReleaseResources();
    for (const char* name : {"panel.png", "corner.png", "slider13.png", "track.png", "bar.png", "font_small.png"})
        EXPECT_EQ(Uses(*this, name), 0) << name;
}

TEST_F(Kinds, RequiredAttributesAndMalformedValues) {
    const char* refused[] = {
        "<WLABEL FONT='f' FONT_TEXTURE='t'/>", "<WLABEL ID='1' FONT_TEXTURE='t'/>", "<WLABEL ID='1' FONT='f'/>",
        "<IMAGE TEXTURE='corner.png'/>", "<PANEL ID='1'/>", "<PANEL9/>",
        "<LINEBOX ID='1' TEXTURE='t' FONT='f'/>", "<LISTBOX ID='1' LIST_TEXTURE='a' PANEL_TEXTURE='b' FONT='f' FONT_TEXTURE='t'/>",
        "<PROGRESS_BAR TEXTURE='bar.png'/>", "<SLIDER13 ID='1' TEXTURE='t' START='0 0'/>",
        "<SIMPLESLIDER ID='1' PROGRESS='p'/>", "<PAGE_NUMBER FILE='dots.png'/>", "<PANEL id='1' TEXTURE='t'/>",
    };
    for (const char* xml : refused) EXPECT_EQ(Make(xml), nullptr) << xml;

    // Values that are not numbers read as 0; huge ones saturate; nothing crashes.
    auto w = Make("<WLABEL ID='x' FONT='f' FONT_TEXTURE='t' LINE_HEIGHT='-5' HOT_SPOT='zz' FONT_COLOR='not hex'/>");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->event.id, 0);
    EXPECT_EQ(As<KC_GUI_WLABEL>(w)->textObject.hotSpot, 0);
    w = Make("<LISTBOX ID='99999999999' LIST_TEXTURE='a' PANEL_TEXTURE='b' SLIDER12_TEXTURE='c' FONT='f' "
             "FONT_TEXTURE='t' VISIBLE_COUNT='0' MAX_ROW='abc' FONT_COLOR='1 2'/>");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->event.id, 2147483647);
    EXPECT_EQ(As<KC_GUI_LISTBOX>(w)->normalColor, 0xFF000000u);
    w = Make("<SLIDER13 ID='1' TEXTURE='slider13.png' START='1e30 nan' END='x' MIN='5' MAX='5' STEP='0.5'/>");
    ASSERT_NE(w, nullptr);
    w->LoadResources();
    auto* s = As<KC_GUI_SLIDER13>(w);
    EXPECT_TRUE(std::isfinite(s->Angle()));
    EXPECT_EQ(s->value, 5.0f);
}

TEST_F(Kinds, LabelDrawsTextLiterallyAndMissingFontsLeaveItUnloaded) {
    auto w = Make("<WLABEL ID='1' FONT='font_small.xml' FONT_TEXTURE='font_small.png' TEXT='%s%d%' HOT_SPOT='0'/>");
    auto* label = As<KC_GUI_WLABEL>(w);
    ASSERT_NE(label, nullptr);
    label->LoadResources();
    ASSERT_TRUE(label->loaded);
    EXPECT_EQ(label->textObject.lineHeight, 19u);  // LINE_HEIGHT 0 keeps the font's
    EXPECT_EQ(Uses(*this, "font_small.png"), 1);
    label->LoadResources();
    EXPECT_EQ(Uses(*this, "font_small.png"), 1);
    label->Draw();
    EXPECT_EQ(Triangles(TakeDraws()), 2 * 5);  // "%", "s", "d", "%" ... five glyphs drawn as they are
    label->text = u"100% %s and more text than reserved";
    label->Draw();
    EXPECT_GT(Triangles(TakeDraws()), 2 * 20);

    // Opacity keeps the colour.
    label->textObject.color = 0xFF102030u;
    label->SetAlpha(0.5f);
    EXPECT_EQ(label->textObject.color, 0x80102030u);

    // A missing, an unreadable and a glyph-less description: no font, no reference.
    for (const char* font : {"missing.xml", "broken_font.xml", "empty_font.xml"}) {
        KC_GUI_WLABEL other(2, font, "font_small.png", u"abc");
        other.LoadResources();
        EXPECT_FALSE(other.loaded) << font;
        other.Draw();
        EXPECT_TRUE(TakeDraws().empty()) << font;
    }
    EXPECT_EQ(Uses(*this, "font_small.png"), 1);
    label->ReleaseResources();
    EXPECT_EQ(Uses(*this, "font_small.png"), 0);

    // With 40 the text object uses 40.
    auto tall = Make("<WLABEL ID='3' FONT='font_small.xml' FONT_TEXTURE='font_small.png' LINE_HEIGHT='40'/>");
    tall->LoadResources();
    EXPECT_EQ(As<KC_GUI_WLABEL>(tall)->textObject.lineHeight, 40u);
}

// The game's fonts: each description is parsed once, when the registry reads
// it, and its tree is not kept; a label naming it shares the registry font's
// table. Its file is taken away after the registry read it, so a label that
// read it again would stay unloaded.
TEST_F(Kinds, TheGamesFontDescriptionsAreParsedOnceForTheRegistryAndTheLabels) {
    int mounted = 0;
    const std::filesystem::path to = gfxtest::MountGameFonts(mounted);
    ASSERT_EQ(mounted, 1);
    KCFontRegistry registry;
    ASSERT_TRUE(registry.Load("data/share/font fonts.xml"));
    pugi::xml_document list;
    ASSERT_TRUE(list.load_file(VANTOR_SOURCE_DIR "/Resources/data/share/font/fonts.xml"));
    int checked = 0;
    for (pugi::xml_node entry : list.child("fonts").children("font")) {
        const std::string name = entry.attribute("name").value(), xml = entry.attribute("xml").value();
        KCBitmapFont* font = registry.Find(name);
        ASSERT_NE(font, nullptr) << name;
        // Named as the game's data name them: plainly.
        ASSERT_NE(Record(xml), nullptr) << xml;
        EXPECT_FALSE(Record(xml)->loaded) << xml;
        std::filesystem::remove(to / xml);
        std::filesystem::remove(gfxtest::ResourcesDir() + xml);
        KC_GUI_WLABEL label(1, xml, entry.attribute("texture").value(), u"Az");
        label.LoadResources();
        EXPECT_TRUE(label.loaded) << xml;
        EXPECT_EQ(label.textObject.Table(), font->Table()) << xml;
        EXPECT_FALSE(Record(xml)->loaded) << xml;
        label.ReleaseResources();
        ++checked;
    }
    EXPECT_GE(checked, 6);
    registry.ReleaseResources();
}

TEST_F(Kinds, ImageAnchorsBatchKeyAndTextureSwap) {
    auto ul = Make("<IMAGE ID='1' TEXTURE='corner.png' HOT_SPOT='HS_UL'/>");
    auto mid = Make("<IMAGE ID='2' TEXTURE='corner.png' HOT_SPOT='upper left'/>");
    ul->LoadResources();
    mid->LoadResources();
    EXPECT_EQ(ul->transform->pivot, KS_VECTOR3(0, 0, 0));
    EXPECT_EQ(mid->transform->pivot, KS_VECTOR3(8, 8, 0));
    EXPECT_EQ(ul->GetWidth(), 16.0f);
    EXPECT_NE(ul->GetBatchKey(), 0u);
    EXPECT_EQ(ul->GetBatchKey(), mid->GetBatchKey());
    EXPECT_EQ(Uses(*this, "corner.png"), 2);
    As<KC_GUI_IMAGE>(ul)->SetTexture("mid.png");
    EXPECT_EQ(Uses(*this, "corner.png"), 1);
    EXPECT_EQ(Uses(*this, "mid.png"), 1);
    EXPECT_NE(ul->GetBatchKey(), mid->GetBatchKey());
    EXPECT_EQ(ul->DispatchPointerDown(), nullptr);
    ul->SetAlphaRecursive(0.5f);
    EXPECT_EQ(As<KC_GUI_IMAGE>(ul)->animation->mesh.vertices[0].color >> 24, 128u);
    ul->visible = false;
    ul->Draw();
    EXPECT_TRUE(TakeDraws().empty());
}

TEST_F(Kinds, PanelDragsWithThePointerAndCallsItsGrabScript) {
    auto w = Make("<PANEL ID='5' TEXTURE='panel.png'><SIZE>10 10</SIZE><POSITION>100 100</POSITION></PANEL>");
    auto* panel = As<KC_GUI_PANEL>(w);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->drag.movable);
    panel->LoadResources();
    EXPECT_EQ(panel->width, 64.0f);  // the texture's size replaces the earlier one
    static int grabs = 0;
    static std::intptr_t grabbed = 0;
    grabs = 0;
    panel->grabScript = std::make_unique<KCCallback>([](std::intptr_t a) -> int32_t {
        ++grabs, grabbed = a;
        return 0;
    });

    EXPECT_EQ(Type(Move(*panel, 110, 95)), 3);
    EXPECT_EQ(Type(Press(*panel)), 7);
    EXPECT_TRUE(panel->hot);
    NextFrame();
    EXPECT_EQ(Type(Move(*panel, 210, 95)), 9);
    EXPECT_EQ(panel->transform->position, KS_VECTOR3(200, 100, 0));
    EXPECT_EQ(grabs, 1);
    EXPECT_EQ(grabbed, reinterpret_cast<std::intptr_t>(panel));
    // The hover test ran before the panel moved, so a jump that long left it;
    // the next move finds the pointer over it again.
    EXPECT_FALSE(panel->drag.hover);
    EXPECT_EQ(Type(Move(*panel, 211, 95)), 9);
    EXPECT_EQ(panel->transform->position, KS_VECTOR3(201, 100, 0));
    EXPECT_TRUE(panel->drag.hover);
    EXPECT_EQ(Type(Release(*panel)), 8);
    NextFrame();
    EXPECT_EQ(Move(*panel, 220, 95), nullptr);  // still over it, no longer dragging
    EXPECT_EQ(Type(Move(*panel, 400, 400)), 4);
    // A right press does not start a drag.
    Move(*panel, 200, 100);
    EXPECT_EQ(Press(*panel, 4), nullptr);

    // Not movable: the drag flag is set but the panel stays.
    auto fixed = Make("<PANEL ID='6' TEXTURE='panel.png' MOVABLE='0'><POSITION>100 100</POSITION></PANEL>");
    fixed->LoadResources();
    NextFrame();
    Move(*fixed, 100, 100);
    Press(*fixed);
    NextFrame();
    EXPECT_EQ(Move(*fixed, 110, 100), nullptr);  // inside already, and it does not move
    EXPECT_EQ(fixed->transform->position, KS_VECTOR3(100, 100, 0));
    EXPECT_TRUE(As<KC_GUI_PANEL>(fixed)->drag.dragging);
}

TEST_F(Kinds, NinePartPanelStretchesItsMiddleAndHitsAboveLeftOfItsPosition) {
    auto w = Make("<PANEL9 ID='1' TX_1_1='corner.png' TX_1_2='edge.png' TX_1_3='corner.png' TX_2_1='edge.png' "
                  "TX_2_2='mid.png' TX_2_3='edge.png' TX_3_1='corner.png' TX_3_2='edge.png' TX_3_3='corner.png'>"
                  "<SIZE>100 60</SIZE><POSITION>200 200</POSITION></PANEL9>");
    auto* nine = As<KC_GUI_PANEL9>(w);
    ASSERT_NE(nine, nullptr);
    nine->LoadResources();
    KCQuad& centre = *nine->pieces[KC_GUI_PANEL9::C];
    EXPECT_EQ(centre.Width(), 68.0f);
    EXPECT_EQ(centre.Height(), 28.0f);
    EXPECT_FLOAT_EQ(centre.vertices[2].u, 68.0f / 8.0f);  // the 8-pixel texture repeats
    EXPECT_EQ(centre.renderState & kStateAddressMask, kStateAddressMask);
    EXPECT_EQ(nine->pieces[KC_GUI_PANEL9::TL]->renderState & kStateAddressMask, 0u);
    EXPECT_EQ(nine->minHeight, 32.0f);

    // Draw: nine pieces; the top-left corner ends where the centre begins.
    nine->Draw();
    const auto draws = TakeDraws();
    ASSERT_EQ(Triangles(draws), 18);

    EXPECT_EQ(Type(Move(*nine, 180, 190)), 3);
    EXPECT_EQ(Type(Move(*nine, 220, 210)), 4);
    EXPECT_EQ(Move(*nine, 221, 211), nullptr);
    // Not movable by default.
    Move(*nine, 180, 190);
    Press(*nine);
    NextFrame();
    Move(*nine, 170, 180);
    EXPECT_EQ(nine->transform->position, KS_VECTOR3(200, 200, 0));

    nine->SetSize(10, 10);
    EXPECT_EQ(nine->width, 32.0f);
    EXPECT_EQ(nine->height, 32.0f);
    EXPECT_EQ(nine->hotSpot->a, 32.0f);
    nine->SetAlphaRecursive(0.0f);
    EXPECT_EQ(centre.vertices[0].color >> 24, 0u);
    nine->ReleaseResources();
    EXPECT_EQ(Uses(*this, "corner.png"), 0);
}
