/*
 * Turns font elements into a map of named fonts and lets text styles pick from it. Load holds the
 * document while ReadFonts walks it; a complete child gets its page and glyph table, then a font
 * that borrows the page by raw pointer. The counted page references stay in m_pages under the same
 * name, so ReleaseResources can repoint those fonts before letting go. A style keeps a raw pointer
 * into the map, so the registry must outlive it.
 */
#include "engine/graphics/FontRegistry.h"

#include "engine/runtime/FatalError.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"

using namespace KEL;

bool KCFontRegistry::Load(const std::string& resourceName) {
    KCDocumentRef doc = GfxHoldDocument(resourceName);
    if (!doc) return false;
    pugi::xml_node element = doc->child("fonts");
    // Covers a document whose root element is not "fonts" itself but has it as a direct child;
    // anything nested deeper is not found.
    if (!element) element = doc->document_element().child("fonts");
    if (!element) return false;
    ReadFonts(element);
    return true;
}

void KCFontRegistry::ReadFonts(const pugi::xml_node& element) {
    for (pugi::xml_node child : element.children()) {
        const pugi::xml_attribute name = child.attribute("name");
        const pugi::xml_attribute textureName = child.attribute("texture");
        const pugi::xml_attribute xmlName = child.attribute("xml");
        if (!name || !textureName || !xmlName) continue;
        if (fonts.count(name.as_string())) continue;  // the first registration wins

        KCTextureRef page = GfxHoldTexture(textureName.as_string());
        KCTexture* tex = page ? page.get() : GfxDefaultTexture();
        // The description is parsed once for every font and label using it.
        std::shared_ptr<const KCBitmapGlyphTable> table = KCBitmapGlyphTable::AcquireNamed(xmlName.as_string(), tex);
        if (!table) {
            page.Reset();  // the fatal error below leaves without unwinding
            FatalLoadError(xmlName.as_string());
        }
        auto font = std::make_unique<KCBitmapFont>();
        // A font that could not read its table keeps no page reference.
        if (font->LoadTable(std::move(table), tex, kMaxChars) && page) m_pages.emplace(name.as_string(), std::move(page));
        fonts.emplace(name.as_string(), std::move(font));
    }
}

int KCFontRegistry::ReleaseResources() {
    for (auto& entry : m_pages) {
        // The page may be freed by the collection below; never keep it.
        auto it = fonts.find(entry.first);
        if (it != fonts.end()) it->second->SetTexture(GfxDefaultTexture());
    }
    // The references must go before the collection runs, or the pages would still count as in use.
    m_pages.clear();
    return GfxCollectGarbage();
}

KCBitmapFont* KCFontRegistry::Find(const std::string& name) const {
    auto it = fonts.find(name);
    return it == fonts.end() ? nullptr : it->second.get();
}

KCBitmapFont* KCTextStyle::Load(const pugi::xml_node& element, const KCFontRegistry::FontMap* map) {
    if (!element || !map) return nullptr;
    const pugi::xml_attribute name = element.attribute("fntName");
    if (!name) return nullptr;
    fontName = name.as_string();
    if (auto a = element.attribute("fntColor")) color = ParseHexUInt(a.as_string());
    if (auto a = element.attribute("fntHotSpot")) hotSpot = ParseHotSpot(a.as_string());
    auto it = map->find(fontName);
    font = it == map->end() ? nullptr : it->second.get();
    return font;
}

void KCTextStyle::DrawText(float x, float y, const std::u16string& text) const {
    if (!font) return;
    // Styles may share one font, so colour and anchor are written before each draw; the values
    // stay in the font afterwards.
    font->color = color;
    font->hotSpot = hotSpot;
    font->DrawText(x, y, text);
}
