#pragma once
// KCFontRegistry loads and owns the game's named bitmap fonts from the fonts
// file (element "fonts", one child per font with "name", "texture" and
// "xml"). KCTextStyle names a registered font, a colour and an anchor, read
// from the attributes "fntName", "fntColor" and "fntHotSpot".
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/graphics/BitmapFont.h"
#include "engine/resources/ResourceRef.h"

class KCFontRegistry {
public:
    using FontMap = std::map<std::string, std::unique_ptr<KCBitmapFont>>;
    // Characters every registered font can draw in one text.
    static constexpr int kMaxChars = 600;

    FontMap fonts;

    KCFontRegistry() = default;
    KCFontRegistry(const KCFontRegistry&) = delete;
    KCFontRegistry& operator=(const KCFontRegistry&) = delete;

    // False when the resource is missing, not XML or has no element "fonts".
    bool Load(const std::string& resourceName);
    // Registers every complete child with a new name. A font whose XML
    // resource is missing or unreadable is a fatal loading error.
    void ReadFonts(const pugi::xml_node& element);
    // Drops the texture reference of every font, then collects garbage;
    // answers the collection's count.
    int ReleaseResources();

    KCBitmapFont* Find(const std::string& name) const;

private:
    // The page reference of each font showing a real page, by font name;
    // dropped by ReleaseResources or with the registry.
    std::map<std::string, KCTextureRef> m_pages;
};

class KCTextStyle {
public:
    KCBitmapFont* font = nullptr;
    std::string fontName;
    uint32_t color = 0xFFFFFFFFu;
    int32_t hotSpot = 4;

    // Null for a null element or map, without "fntName", or when the font is
    // not registered (the style then has no font).
    KCBitmapFont* Load(const pugi::xml_node& element, const KCFontRegistry::FontMap* fonts);
    KCBitmapFont* Load(const pugi::xml_node& element, const KCFontRegistry& registry) {
        return Load(element, &registry.fonts);
    }
    // Draws the text as it is with the style's font, colour and anchor.
    void DrawText(float x, float y, const std::u16string& text) const;
};
