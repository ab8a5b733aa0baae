/*
 * Draws a column of text rows over a background panel and keeps one row index, selection, which
 * the left button and the arrow keys change. The bars, the font and the hit area are made by the
 * first LoadResources; until then Draw and SetSize return early, and later loads only refresh
 * textures. Draw places the rows by rowHeight, and OnPointerDown divides by it to find the clicked
 * row. OnPointerMove sets hot, which the other two pointer passes require, so it has to run before
 * them.
 */
#include "engine/gui/ListBox.h"

#include <algorithm>

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"
#include "engine/platform/Input.h"

namespace KEL {

KC_GUI_LISTBOX::KC_GUI_LISTBOX(int id, const std::string& selectionTexture, const std::string& panelTexture,
                               const std::string& thirdTexture, const std::string& fontTexture,
                               const std::string& fontDesc, float distance)
    : KC_GUI_OBJECT(id),
      selectionTextureName(selectionTexture),
      fontTextureName(fontTexture),
      thirdTextureName(thirdTexture),
      panelTextureName(panelTexture),
      fontName(fontDesc),
      panel(std::make_unique<KC_GUI_PANEL>(1, panelTexture)),
      buttonDistance(distance) {
    kind = static_cast<int32_t>(KCGuiKind::ListBox);
    panel->drag.movable = false;
    panel->transform->parent = transform;
}

KC_GUI_LISTBOX::~KC_GUI_LISTBOX() = default;  // the meshes drop their textures

void KC_GUI_LISTBOX::AddItem(const std::string& utf8) {
    // A row past maxRows is dropped without telling the caller.
    if (rows.size() < maxRows) rows.push_back(Utf8ToWide(utf8));
}

const std::u16string* KC_GUI_LISTBOX::GetSelectedText() const {
    if (selection < 0 || static_cast<std::size_t>(selection) >= rows.size()) return nullptr;
    return &rows[static_cast<std::size_t>(selection)];
}

std::u16string KC_GUI_LISTBOX::GetFirstText() const { return rows.empty() ? std::u16string() : rows.front(); }

// The loop does not stop at a match, so of equal rows the last one is chosen; without a match the
// selection stays as it was.
void KC_GUI_LISTBOX::SelectText(const std::u16string& value) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == value) selection = static_cast<int32_t>(i);
}

// The fraction is cut off: a panel 100 high with 3 shown rows gives 33, and the last pixel belongs
// to no shown row.
void KC_GUI_LISTBOX::UpdateRowHeight(float panelHeight) {
    // No shown rows leave no height to share out; a zero height then keeps
    // clicks from choosing a row.
    rowHeight = shownRows > 0 ? static_cast<int32_t>(panelHeight / static_cast<float>(shownRows)) : 0;
}

void KC_GUI_LISTBOX::SetVisibleCount(int n) {
    shownRows = n;
    UpdateRowHeight(panel->mesh ? panel->mesh->Height() : 0.0f);
}

// Sets both colours, so a different selected colour has to be assigned after this call.
void KC_GUI_LISTBOX::SetFontColor(uint32_t argb) {
    normalColor = selectedColor = argb;
    if (font && font->quad) font->quad->SetColor(argb);
}

// A count of 0 shows up to 99999 rows. Call this before the first LoadResources, the only place
// where the row bar is made and its height becomes rowHeight.
void KC_GUI_LISTBOX::SetRowTexture(const std::string& name, int count) {
    rowTextureName = name;
    shownRows = count == 0 ? 99999 : count;
}

std::unique_ptr<KCQuad> KC_GUI_LISTBOX::MakeBar(KCTexture* tex) {
    auto q = MakeWidgetQuad(tex, nullptr, transform);
    q->SetHotSpot(0.0f, 0.0f, 4);
    return q;
}

void KC_GUI_LISTBOX::Draw() {
    if (!meshesMade) return;
    panel->Draw();
    const KS_TRANSFORM3 pworld = panel->transform->World();
    const float pw = panel->mesh ? panel->mesh->Width() : 0.0f;
    const int ph = panel->mesh ? static_cast<int>(panel->mesh->Height()) : 0;
    const int rh = rowHeight;
    const int lh = font ? font->lineHeight : 0;
    const float divisor = textInsetDivisor != 0 ? static_cast<float>(textInsetDivisor) : 1.0f;
    // With a panel 200 wide and a divisor of 20 the text starts 100 - 10 = 90 left of the centre,
    // 10 inside the left edge.
    const float x0 = pworld.position.x - (pw / 2 - pw / divisor);
    // Top of the text in row 0, centred in its row: with panel height 90, row height 30 and line
    // height 20 it lies 45 - 15 + 10 = 40 above the centre.
    const float y0 = pworld.position.y - static_cast<float>(ph / 2 - rh / 2 + lh / 2);
    // Signed 64-bit values make a negative shownRows an empty loop instead of a huge count.
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(rows.size()), shownRows);
    for (int64_t i = 0; i < n; ++i) {
        // Middle of row i about the centre: with height 90 and rows 30 high, rows 0, 1 and 2 sit
        // at -30, 0 and 30.
        const float m = static_cast<float>(i * rh - ph / 2 + rh / 2);
        if (rowBar) {
            rowBar->transform->position = KS_VECTOR3(0.0f, m, 0.0f);
            rowBar->Draw();
        }
        const bool selected = i == selection;
        if (selected && selectionBar) {
            selectionBar->transform->position = KS_VECTOR3(0.0f, m, 0.0f);
            selectionBar->Draw();
        }
        if (!font) continue;
        // The rows share one font quad, so the colour is set for each row; otherwise the selected
        // colour would carry over to the next one.
        font->quad->SetColor(selected ? selectedColor : normalColor);
        // Rows are drawn literally: a "%" in a row is a percent sign.
        font->Draw(static_cast<float>(leftMargin + static_cast<int>(x0)),
                   static_cast<float>(static_cast<int>(static_cast<float>(i * rh) + y0) + upperMargin),
                   rows[static_cast<std::size_t>(i)]);
    }
}

KCGuiEvent* KC_GUI_LISTBOX::OnPointerMove() {
    event.type = 0;
    hot = hotSpot && hotSpot->Contains(cursorX, cursorY);
    return nullptr;
}

KCGuiEvent* KC_GUI_LISTBOX::OnPointerDown() {
    event.type = 0;
    // hot dates from the last move pass, so the cursor is tested against the hit area again.
    if (!hot || !g_pInput || g_pInput->Key(1) != 1 || !hotSpot || !hotSpot->Contains(cursorX, cursorY))
        return nullptr;
    // With no row height the selection stays, yet the press is still reported. With a row height,
    // an empty list gets selection -1.
    if (rowHeight > 0) {
        const float ph = panel->mesh ? panel->mesh->Height() : 0.0f;
        const float wy = transform->World().position.y;
        // Distance from the panel's top edge, in rows: height 90, rows 30 high and a cursor 20
        // below the centre give 65 / 30 = 2.17, so row 2. It stays a double until the range is
        // checked, because casting an out-of-range value to int32_t is undefined.
        const double row = static_cast<double>((cursorY - wy + ph * 0.5f) / static_cast<float>(rowHeight));
        // Negative, huge or past the last row: the last row, as the unsigned
        // comparison of the row number does.
        if (row < 0.0 || row >= static_cast<double>(rows.size()))
            selection = static_cast<int32_t>(rows.size()) - 1;
        else
            selection = static_cast<int32_t>(row);
    }
    event.type = static_cast<int32_t>(KCGuiEventType::Press);
    return &event;
}

// Steps the selection by arrow key and returns null, so an owner learns of the change from
// selection itself. It stops at both ends instead of wrapping, and the down key wins over the up
// key. In an empty list last is -1, so down gives -1.
KCGuiEvent* KC_GUI_LISTBOX::OnPointerUp() {
    event.type = 0;
    if (!hot || !g_pInput) return nullptr;
    const int32_t last = static_cast<int32_t>(rows.size()) - 1;
    if (g_pInput->Key(40) == 255)
        selection = selection >= last ? last : selection + 1;
    else if (g_pInput->Key(38) == 255)
        selection = selection <= 0 ? 0 : selection - 1;
    return nullptr;
}

void KC_GUI_LISTBOX::SetSize(int w, int h) {
    if (!meshesMade) return;
    if (hotSpot) {
        hotSpot->a = static_cast<float>(w);
        hotSpot->b = static_cast<float>(h);
    }
    rowHeight = shownRows > 0 ? h / shownRows : 0;
    panel->SetSize(w, h);
    if (!font) return;
    // The bars take the list's width but the height of a text line, not of a row. Their pivot is
    // set again after each resize.
    for (KCQuad* bar : {selectionBar.get(), rowBar.get()}) {
        if (!bar) continue;
        bar->SetQuadSize(static_cast<float>(w), static_cast<float>(font->lineHeight));
        bar->SetHotSpot(0.0f, 0.0f, 4);
    }
}

void KC_GUI_LISTBOX::LoadResources() {
    // The meshes, the font and the hit area survive a release, so a later load only has to bring
    // the textures back.
    if (meshesMade) {
        panel->LoadResourcesTree();
        ReloadMeshTexture(selectionBar.get(), selectionTextureName);
        ReloadMeshTexture(rowBar.get(), rowTextureName);
        if (font) ReloadMeshTexture(font->quad.get(), fontTextureName);
        return;
    }
    KCTextureRef selectionTex = TakeWidgetTexture(selectionTextureName);
    KCTextureRef rowTex = rowTextureName.empty() ? KCTextureRef() : TakeWidgetTexture(rowTextureName);
    const bool withRows = !rowTextureName.empty();
    KCTextureRef glyphs = TakeWidgetTexture(fontTextureName);
    panel->LoadResourcesTree();
    KCDocumentRef doc = GfxHoldDocument(fontName);
    meshesMade = true;
    UpdateRowHeight(panel->mesh ? panel->mesh->Height() : 0.0f);
    if (doc) {
        font = std::make_unique<KCGuiFont>(doc->child("font"), ShownTexture(glyphs));
        if (font->glyphCount == 0) font.reset();  // no glyph: no font
    }
    if (font) {
        font->quad->SetColor(normalColor);
        KeepMeshTexture(font->quad.get(), std::move(glyphs));
    }
    if (!rowBar && withRows && ShownTexture(rowTex)) {
        rowBar = MakeBar(ShownTexture(rowTex));
        KeepMeshTexture(rowBar.get(), std::move(rowTex));
        // The bar's height wins over the panel's share. With 99999 shown rows that share would be
        // 300 / 99999, cut to 0, and a click could choose no row.
        rowHeight = static_cast<int32_t>(rowBar->Height());
    }
    selectionBar = MakeBar(ShownTexture(selectionTex));
    KeepMeshTexture(selectionBar.get(), std::move(selectionTex));
    hotSpot = std::make_unique<KCHotSpot>();
    hotSpot->type = 2;
    hotSpot->a = panel->mesh ? panel->mesh->Width() : 0.0f;
    hotSpot->b = panel->mesh ? panel->mesh->Height() : 0.0f;
    hotSpot->transform = panel->transform;
    doc.ResetAndFree();
}

// meshesMade stays true, so the next LoadResources takes its reload path.
void KC_GUI_LISTBOX::ReleaseResources() {
    ReleaseMeshTexture(selectionBar.get());
    ReleaseMeshTexture(rowBar.get());
    if (font) ReleaseMeshTexture(font->quad.get());
    panel->ReleaseResourcesTree();
}

void KC_GUI_LISTBOX::SetAlpha(float a) {
    SetMeshOpacity(rowBar.get(), a);
    SetMeshOpacity(selectionBar.get(), a);
    if (font) SetMeshOpacity(font->quad.get(), a);
    panel->SetAlphaRecursive(a);
}

KC_GUI_OBJECT* ReadWidget_LISTBOX(const pugi::xml_node& node) {
    const char* required[] = {"ID", "LIST_TEXTURE", "PANEL_TEXTURE", "SLIDER12_TEXTURE", "FONT", "FONT_TEXTURE"};
    for (const char* name : required)
        if (!node.attribute(name)) return nullptr;
    float distance = 1.5f;
    if (pugi::xml_attribute a = node.attribute("SLIDER_BTN_DIST")) distance = StringToFloat(a.value());
    auto* list = new KC_GUI_LISTBOX(StringToInt(node.attribute("ID").value()), node.attribute("LIST_TEXTURE").value(),
                                    node.attribute("PANEL_TEXTURE").value(),
                                    node.attribute("SLIDER12_TEXTURE").value(),
                                    node.attribute("FONT_TEXTURE").value(), node.attribute("FONT").value(), distance);
    ApplyCommonWidgetXml(list, node);
    for (pugi::xml_node item : node.child("ITEMS").children())
        if (item.type() == pugi::node_element) list->AddItem(item.text().as_string());
    // False means the attribute is absent and leaves the value alone. A number that does not parse
    // counts as 0, so such a VISIBLE_COUNT shows no rows.
    auto readUInt = [&](const char* name, unsigned& out) {
        pugi::xml_attribute a = node.attribute(name);
        if (!a) return false;
        unsigned v = 0;
        out = ParseUInt(a.value(), v) ? v : 0u;
        return true;
    };
    unsigned count = 0;
    if (readUInt("VISIBLE_COUNT", count)) list->SetVisibleCount(static_cast<int>(count));
    if (pugi::xml_attribute a = node.attribute("LEFT_MARGIN")) list->leftMargin = StringToInt(a.value());
    if (pugi::xml_attribute a = node.attribute("UPPER_MARGIN")) list->upperMargin = StringToInt(a.value());
    if (pugi::xml_attribute a = node.attribute("FONT_COLOR")) {
        KS_COLOR c(list->normalColor);
        c.Parse(a.value());
        list->SetFontColor(c.ToARGB());
    }
    // Has to follow FONT_COLOR, which writes selectedColor as well.
    if (pugi::xml_attribute a = node.attribute("FONT_SELECTED_COLOR")) {
        KS_COLOR c(list->selectedColor);
        c.Parse(a.value());
        list->selectedColor = c.ToARGB();
    }
    pugi::xml_attribute rowTexture = node.attribute("ROW_TEXTURE");
    pugi::xml_attribute drawCount = node.attribute("DRAW_COUNT");
    // Takes effect only with both attributes; DRAW_COUNT then replaces the count from
    // VISIBLE_COUNT.
    if (rowTexture && drawCount) list->SetRowTexture(rowTexture.value(), StringToInt(drawCount.value()));
    unsigned maxRows = 0;
    // Read after ITEMS, so it limits later AddItem calls and not the rows listed in the XML.
    if (readUInt("MAX_ROW", maxRows)) list->maxRows = maxRows;
    return list;
}

}  // namespace KEL
