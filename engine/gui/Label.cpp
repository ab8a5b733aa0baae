/*
 * Draws text in a bitmap font whose glyph table is shared between labels and whose texture page is
 * held by reference. The element reader fills in names, anchor and colour; LoadResources then
 * takes the page and the table, and only a label that got both a table and glyphs is marked loaded
 * and drawn. Releasing gives back the page but keeps the table, so a later load only has to take
 * the page again.
 */
#include "engine/gui/Label.h"

#include <pugixml.hpp>

#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"

namespace KEL {

KC_GUI_WLABEL::KC_GUI_WLABEL(int id, const std::string& font, const std::string& fontTexture,
                             const std::u16string& initial)
    : KC_GUI_OBJECT(id), text(initial), fontName(font), fontTextureName(fontTexture) {
    kind = static_cast<int32_t>(KCGuiKind::Label);
    textObject.color = 0xFFFFFFFFu;
    textObject.hotSpot = 4;
    textObject.parentTransform = transform;
    textObject.texture = GfxDefaultTexture();
}

KC_GUI_WLABEL::~KC_GUI_WLABEL() { ReleaseResources(); }

// Room is reserved by byte count, which is never less than the UTF-16 length: a two-byte letter
// becomes one unit and a four-byte character becomes two.
void KC_GUI_WLABEL::SetText(const std::string& utf8) {
    text = Utf8ToWide(utf8);
    textObject.Reserve(static_cast<int>(utf8.size()));
}

void KC_GUI_WLABEL::Draw() {
    if (!visible || !loaded) return;
    // Text set directly by game code may be longer than the room reserved.
    if (textObject.Capacity() < text.size()) textObject.Reserve(static_cast<int>(text.size()));
    textObject.DrawText(0.0f, 0.0f, text);
}

void KC_GUI_WLABEL::LoadResources() {
    if (loaded) {
        // The default texture marks a released label. A second load without a release in between
        // finds a real page and takes no further reference.
        if (IsDefaultTexture(textObject.texture)) {
            m_page = TakeWidgetTexture(fontTextureName);
            textObject.SetTexture(ShownTexture(m_page));
        }
        return;
    }
    m_page = TakeWidgetTexture(fontTextureName);
    KCTexture* tex = ShownTexture(m_page);
    // The description's table is shared with every font using it: parsed
    // only when none holds it yet.
    std::shared_ptr<const KCBitmapGlyphTable> table = KCBitmapGlyphTable::AcquireNamed(fontName, tex);
    // Anchor and colour are saved here and put back on both ways out, so the values read from the
    // element do not depend on what LoadTable or Unload does to them.
    const int32_t anchor = textObject.hotSpot;
    const uint32_t colour = textObject.color;
    // A missing or unreadable description, or one without a glyph, leaves the
    // label unloaded: it draws nothing and holds no texture.
    if (!textObject.LoadTable(std::move(table), tex, static_cast<int>(text.size()) + 1) ||
        textObject.Glyphs().empty()) {
        textObject.Unload();
        textObject.texture = GfxDefaultTexture();
        m_page.Reset();
        textObject.hotSpot = anchor;
        textObject.color = colour;
        return;
    }
    textObject.hotSpot = anchor;
    textObject.color = colour;
    loaded = true;
    // Applied after LoadTable, so a non-zero height from the element overrides the one the font
    // brought.
    if (lineHeight != 0) textObject.lineHeight = lineHeight;
}

// The loaded flag stays true, which sends the next LoadResources down its short path.
void KC_GUI_WLABEL::ReleaseResources() {
    m_page.Reset();
    textObject.texture = GfxDefaultTexture();
}

// Replaces the alpha part and does not multiply it, so repeated calls do not add up, and an alpha
// given by FONT_COLOR is lost at the first call.
void KC_GUI_WLABEL::SetAlpha(float a) {
    KS_COLORf c = KS_COLORf::FromARGB(textObject.color);
    c.a = a;
    textObject.color = c.ToARGB();
}

KC_GUI_OBJECT* ReadWidget_WLABEL(const pugi::xml_node& node) {
    const pugi::xml_attribute id = node.attribute("ID");
    const pugi::xml_attribute font = node.attribute("FONT");
    const pugi::xml_attribute fontTexture = node.attribute("FONT_TEXTURE");
    if (!id || !font || !fontTexture) return nullptr;
    auto* label = new KC_GUI_WLABEL(StringToInt(id.value()), font.value(), fontTexture.value(),
                                    Utf8ToWide(node.attribute("TEXT").value()));
    // A height that does not parse becomes 0, which keeps the font's own.
    if (pugi::xml_attribute a = node.attribute("LINE_HEIGHT")) {
        unsigned h = 0;
        label->lineHeight = ParseUInt(a.value(), h) ? h : 0u;
    }
    if (pugi::xml_attribute a = node.attribute("HOT_SPOT")) label->textObject.hotSpot = StringToInt(a.value());
    if (pugi::xml_attribute a = node.attribute("FONT_COLOR")) {
        KS_COLOR c;
        c.ParseHex(a.value());
        label->textObject.color = c.ToARGB();
    }
    ApplyCommonWidgetXml(label, node);
    return label;
}

}  // namespace KEL
