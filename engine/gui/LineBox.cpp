/*
 * A single-line text field: it edits a UTF-16 string at a cursor, limits it by characters and by
 * width, and draws it with a blinking caret over a background quad. The pointer-down pass serves
 * both mouse and keyboard: a press decides the focus, kept in hot, and while focused the last key
 * edits the text or moves the cursor. Font, background and input area exist only after
 * LoadResources, and SetText, TryInsert and ApplyAlignment do nothing without font and area. The
 * cursor counts UTF-16 units, not characters, and must stand at the start of a character or at the
 * end of the text.
 */
#include "engine/gui/LineBox.h"

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"
#include "engine/platform/Input.h"

namespace KEL {

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsControl(char16_t u) { return u < 0x20 || u == 0x7F; }

// Units of the character starting at i (2 for a surrogate pair), 0 when the
// unit at i is half of a pair standing alone.
std::size_t CharUnits(const std::u16string& s, std::size_t i) {
    if (i >= s.size()) return 0;
    if (IsHigh(s[i])) return (i + 1 < s.size() && IsLow(s[i + 1])) ? 2 : 0;
    return IsLow(s[i]) ? 0 : 1;
}

// Text the line box may hold: no control character, no lone surrogate half.
bool IsStorable(const std::u16string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = CharUnits(s, i);
        if (n == 0 || IsControl(s[i])) return false;
        i += n;
    }
    return true;
}

// Joins a surrogate pair into one code point. For D83D DE00 this gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600.
uint32_t CodePoint(const char16_t* c, std::size_t units) {
    if (units == 2) return 0x10000u + ((uint32_t(c[0]) - 0xD800u) << 10) + (uint32_t(c[1]) - 0xDC00u);
    return c[0];
}

}  // namespace

KC_GUI_LINEBOX::KC_GUI_LINEBOX(int id, const std::string& bg, const std::string& fontTexture,
                               const std::string& fontDesc)
    : KC_GUI_OBJECT(id), backgroundName(bg), fontTextureName(fontTexture), fontName(fontDesc) {
    kind = static_cast<int32_t>(KCGuiKind::LineBox);
}

KC_GUI_LINEBOX::~KC_GUI_LINEBOX() { ReleaseResources(); }

// Counts a surrogate pair as one character. A lone half counts as one too, so the loop moves on
// whatever the text holds.
uint32_t KC_GUI_LINEBOX::CharacterCount() const {
    uint32_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) i += CharUnits(text, i) == 2 ? 2 : 1;
    return n;
}

int KC_GUI_LINEBOX::TextWidth() const { return font ? font->LineWidth(text) : 0; }

// The new text is put in place first because TextWidth and CharacterCount measure the member; if
// it breaks a limit, the old text comes back and the cursor is left alone. Exactly reaching a
// limit is accepted. On success the cursor goes to the start.
bool KC_GUI_LINEBOX::SetText(const std::u16string& value) {
    if (!font || !inputArea || !IsStorable(value)) return false;
    const std::u16string old = std::move(text);
    text = value;
    const int w = TextWidth();
    if (CharacterCount() > maxChars || static_cast<float>(w) > inputArea->a || w > maxPixels) {
        text = old;
        return false;
    }
    cursor = 0;
    return true;
}

// The colour is remembered even without a font, and LoadResources gives it to the glyph quad it
// makes.
void KC_GUI_LINEBOX::SetTextColor(uint32_t argb) {
    textColor = argb;
    if (font && font->quad) font->quad->SetColor(argb);
}

// Shrinks the input area by the insets and moves its centre by half their difference. With a 200 x
// 40 background and insets left 10, top 2, right 4, bottom 6, the area is 186 x 32 centred at (3,
// -2). The alignment has to follow, since the text origin depends on the area's width.
void KC_GUI_LINEBOX::ApplyInsets() {
    if (!inputArea || !background) return;
    inputArea->b = background->Height() - insetTop - insetBottom;
    inputArea->a = background->Width() - insetLeft - insetRight;
    inputAreaTransform->position = KS_VECTOR3((insetLeft - insetRight) / 2, (insetTop - insetBottom) / 2, 0.0f);
    ApplyAlignment(alignment);
}

// The insets are stored even before loading; ApplyInsets then returns early and LoadResources
// applies them later.
void KC_GUI_LINEBOX::SetInputArea(float left, float top, float right, float bottom) {
    insetLeft = left, insetTop = top, insetRight = right, insetBottom = bottom;
    ApplyInsets();
}

// Only the column of the 0 to 8 anchor counts; the row is folded to the middle one, so 0 and 6
// both become 3. For the left column, a margin of 8 and an area 186 wide put the origin at 4 - 93
// = -89. An anchor out of range changes nothing.
void KC_GUI_LINEBOX::ApplyAlignment(int anchor) {
    if (!font || !inputArea || anchor < 0 || anchor > 8) return;
    const float w = inputArea->a;
    const float half = static_cast<float>(font->margin) / 2;
    switch (anchor % 3) {
        case 0: textTransform.position = KS_VECTOR3(half - w / 2, 0.0f, 0.0f), alignment = 3; break;
        case 1: textTransform.position = KS_VECTOR3(0.0f, 0.0f, 0.0f), alignment = 4; break;
        default: textTransform.position = KS_VECTOR3(half + w / 2, 0.0f, 0.0f), alignment = 5; break;
    }
}

// While focused, the timer runs down by the frame step, and the first update that finds it at zero
// or below flips the caret and restarts it. Without focus the caret is hidden at once.
KCGuiEvent* KC_GUI_LINEBOX::OnUpdate() {
    if (hot) {
        if (blinkTimer > 0.0f) {
            blinkTimer -= GfxFrameStep();
        } else {
            blinkTimer = blinkPeriod;
            caretShown = !caretShown;
        }
    } else {
        caretShown = false;
    }
    return nullptr;
}

// Inserts the typed character at the cursor if every test passes, otherwise leaves text and cursor
// untouched. The caller must have clamped the cursor to the text length, because insert throws
// beyond it.
bool KC_GUI_LINEBOX::TryInsert(const char16_t* typed) {
    // Two units for a full surrogate pair, one for an ordinary character, 0 for an empty entry or
    // a lone half, which is refused.
    const std::size_t n = typed[0] == 0 ? 0 : (IsHigh(typed[0]) ? (IsLow(typed[1]) ? 2 : 0) : (IsLow(typed[0]) ? 0 : 1));
    if (n == 0 || IsControl(typed[0]) || !font || !inputArea) return false;
    const int key = g_pInput->lastKey;
    if (key >= 8 && key <= 46 && IsNonCharacterKey(key)) return false;
    const std::u16string c(typed, n);
    // The frame's character stays in the input state through every press of
    // the frame: a later press without a character of its own (a mouse
    // button, a function key) must not insert it again.
    if (c == m_lastInserted && key != m_lastInsertKey &&
        (g_pInput->Key(m_lastInsertKey) == 1 || g_pInput->Key(m_lastInsertKey) == 255))
        return false;
    if (forbidden.find(c) != std::u16string::npos) return false;
    if (CharacterCount() >= maxChars) return false;
    const int w = TextWidth();
    if (w >= maxPixels) return false;
    const float advance = static_cast<float>(font->Advance(CodePoint(typed, n))) + letterSpacing;
    // Asks for room for two more characters of this width, not one. In an area 100 wide with an
    // advance of 10, a text 79 wide still accepts the character and one 80 wide refuses it.
    if (!(inputArea->a > static_cast<float>(w) + 2.0f * advance)) return false;
    text.insert(cursor, c);
    cursor += static_cast<uint32_t>(n);
    m_lastInserted = c;
    m_lastInsertKey = key;
    return true;
}

// A press of key 1 takes the focus inside the input area and drops it outside; with focusLock set,
// the press leaves the focus as it is. Only a focusing press and a typed character are answered
// with an event: erasing and cursor moves answer null.
KCGuiEvent* KC_GUI_LINEBOX::OnPointerDown() {
    event.type = 0;
    if (!g_pInput) return nullptr;
    if (g_pInput->Key(1) == 1 && !focusLock) {
        hot = inputArea && inputArea->Contains(cursorX, cursorY);
        if (hot) event.type = static_cast<int32_t>(KCGuiEventType::Press);
    } else if (hot) {
        const int key = g_pInput->lastKey;
        // A key shows the caret for a full period, so it stays in sight while the user types or
        // moves.
        if (key != 0) {
            blinkTimer = blinkPeriod;
            caretShown = true;
        }
        // The text may have become shorter since the last key; the indexing and erasing below rely
        // on a cursor within it.
        if (cursor > text.size()) cursor = static_cast<uint32_t>(text.size());
        // Steps over whole characters, so the cursor never splits a pair.
        auto before = [&] { return cursor >= 2 && IsLow(text[cursor - 1]) && IsHigh(text[cursor - 2]) ? 2u : 1u; };
        auto at = [&] { return CharUnits(text, cursor) == 2 ? 2u : 1u; };
        switch (key) {
            case 8:
                if (cursor > 0) {
                    const uint32_t n = before();
                    text.erase(cursor - n, n);
                    cursor -= n;
                }
                break;
            case 37:
                if (cursor > 0) cursor -= before();
                break;
            case 39:
                if (cursor < text.size()) cursor += at();
                break;
            case 46:
                if (cursor < text.size()) text.erase(cursor, at());
                break;
            default:
                if (TryInsert(g_pInput->typed)) event.type = static_cast<int32_t>(KCGuiEventType::ValueChanged);
                break;
        }
    }
    return event.type != 0 ? &event : nullptr;
}

// As long as focusRequest is set, each pass takes the focus again and answers Focus, since the
// request is not cleared here.
KCGuiEvent* KC_GUI_LINEBOX::OnPointerMove() {
    event.type = 0;
    if (focusRequest) {
        hot = true;
        event.type = static_cast<int32_t>(KCGuiEventType::Focus);
    }
    return event.type != 0 ? &event : nullptr;
}

// Borrows the font's glyph quad: its parent and the font's alignment are swapped for this box's
// and put back at the end. An early return added in between would leave the quad pointing at the
// local world transform after it is gone.
void KC_GUI_LINEBOX::Draw() {
    if (background) background->Draw();
    if (!font || !font->quad) return;
    KS_TRANSFORM3 world;
    textTransform.ComposeWithParents(world);
    // ComposeWithParents has already worked the parents in, so the link is cut to keep them from
    // being applied twice.
    world.parent = nullptr;
    KS_TRANSFORM3* glyph = font->quad->transform;
    KS_TRANSFORM3* savedParent = glyph->parent;
    glyph->parent = &world;
    const int32_t savedAlignment = font->alignment;
    font->alignment = alignment;
    const float x0 = static_cast<float>(font->AlignX(text.data(), text.size()));
    const float y = static_cast<float>(static_cast<int>(-insetBottom));
    float s = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharUnits(text, i) == 2 ? 2 : 1;
        // The caret goes in front of the character at the cursor, 2 units to the left of its
        // start, and does not move the text along. A cursor at the end is handled after the loop.
        if (i == cursor && caretShown) font->DrawChar(u'|', x0 + s - 2.0f, y);
        const int advance = font->DrawChar(CodePoint(&text[i], n), x0 + s, y);
        s += static_cast<float>(advance) + letterSpacing;
        i += n;
    }
    if (cursor >= text.size() && caretShown) font->DrawChar(u'|', x0 + s - 2.0f, y);
    font->alignment = savedAlignment;
    glyph->parent = savedParent;
}

// The first call builds the font, background and input area; later calls only fetch the textures
// again, so text, cursor and layout survive a release. Without a usable font the background is
// still made, and the box shows no text and takes no input.
void KC_GUI_LINEBOX::LoadResources() {
    if (meshesMade) {
        ReloadMeshTexture(background.get(), backgroundName);
        if (font && font->quad) ReloadMeshTexture(font->quad.get(), fontTextureName);
        SetAlpha(alpha);
        return;
    }
    KCTextureRef bg = TakeWidgetTexture(backgroundName);
    KCTextureRef glyphs = TakeWidgetTexture(fontTextureName);
    KCDocumentRef doc = GfxHoldDocument(fontName);
    meshesMade = true;
    if (doc) {
        font = std::make_unique<KCGuiFont>(doc->child("font"), ShownTexture(glyphs));
        // A description without a glyph counts as missing.
        if (font->glyphCount == 0) font.reset();
    }
    if (font) {
        font->quad->SetColor(textColor);
        font->letterSpacing = static_cast<int32_t>(letterSpacing);
        KeepMeshTexture(font->quad.get(), std::move(glyphs));
    }
    background = MakeWidgetQuad(ShownTexture(bg), transform);
    KeepMeshTexture(background.get(), std::move(bg));
    background->SetHotSpot(0.0f, 0.0f, 4);
    inputAreaTransform = std::make_unique<KS_TRANSFORM3>();
    inputAreaTransform->CopyFrom(*transform);
    // Set after the copy, so the area hangs under the widget whatever parent the copy brought
    // along.
    inputAreaTransform->parent = transform;
    inputArea = std::make_unique<KCHotSpot>();
    inputArea->type = 2;
    inputArea->a = background->Width();
    inputArea->b = background->Height();
    inputArea->transform = inputAreaTransform.get();
    textTransform.parent = inputAreaTransform.get();
    alignment = 3;
    // Needs background, area and its transform in place; it replaces the full-size area set above
    // by the one within the insets.
    ApplyInsets();
    doc.ResetAndFree();
    SetAlpha(alpha);
}

// Only the textures are given up. The meshes and meshesMade stay, which is what lets the next load
// take the short path.
void KC_GUI_LINEBOX::ReleaseResources() {
    if (font && font->quad) ReleaseMeshTexture(font->quad.get());
    ReleaseMeshTexture(background.get());
}

void KC_GUI_LINEBOX::SetAlpha(float a) {
    SetMeshOpacity(background.get(), a);
    if (font) SetMeshOpacity(font->quad.get(), a);
}

// Answers null unless ID, TEXTURE, FONT and FONT_TEXTURE are all present; the other attributes are
// optional.
KC_GUI_OBJECT* ReadWidget_LINEBOX(const pugi::xml_node& node) {
    const pugi::xml_attribute id = node.attribute("ID");
    const pugi::xml_attribute tex = node.attribute("TEXTURE");
    const pugi::xml_attribute fnt = node.attribute("FONT");
    const pugi::xml_attribute fntTex = node.attribute("FONT_TEXTURE");
    if (!id || !tex || !fnt || !fntTex) return nullptr;
    auto* box = new KC_GUI_LINEBOX(StringToInt(id.value()), tex.value(), fntTex.value(), fnt.value());
    ApplyCommonWidgetXml(box, node);
    if (pugi::xml_attribute a = node.attribute("MAXLEN")) {
        const int n = StringToInt(a.value());
        // 0 means no limit here, as it does for MAXLENPIX, so it is turned into the largest value
        // and the comparisons need no special case.
        box->maxChars = n == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(n);
    }
    if (pugi::xml_attribute a = node.attribute("MAXLENPIX")) {
        const int n = StringToInt(a.value());
        box->maxPixels = n == 0 ? 2147483647 : n;
    }
    if (pugi::xml_attribute a = node.attribute("TEXT")) box->SetText(Utf8ToWide(a.value()));
    if (pugi::xml_attribute a = node.attribute("CARRY_BLINK_TIME")) box->blinkPeriod = StringToFloat(a.value());
    if (pugi::xml_attribute a = node.attribute("FONT_COLOR")) {
        KS_COLOR c(box->textColor);
        c.Parse(a.value());
        box->SetTextColor(c.ToARGB());
    }
    if (pugi::xml_attribute a = node.attribute("ALIGNMENT")) {
        const std::string v = a.value();
        // Any value other than RIGHT or CENTER counts as left.
        box->ApplyAlignment(v == "RIGHT" ? 5 : (v == "CENTER" ? 4 : 3));
    }
    if (pugi::xml_node area = node.child("INPUT_AREA")) {
        const auto parts = SplitStringCopy(area.text().as_string(), ' ');
        // The order is left, top, right, bottom. With fewer than four parts the insets keep their
        // values, and parts beyond the fourth are ignored.
        if (parts.size() >= 4)
            box->SetInputArea(StringToFloat(parts[0]), StringToFloat(parts[1]), StringToFloat(parts[2]),
                              StringToFloat(parts[3]));
    }
    return box;
}

}  // namespace KEL
