/*
 * Loads a tile sprite and a line sprite and draws each of them twice, at opposite edges of the
 * canvas. Draw compares the picture's size with the canvas to choose between side bars and bars
 * above and below, sizes both sprites for that case, then draws the tiles first and the lines over
 * them. Load has to come before Draw, which does nothing while the sprites do not exist, and Free
 * returns to that state.
 */
#include "game/app/LetterboxBars.h"

#include <memory>

#include <pugixml.hpp>

#include "engine/runtime/AppSettings.h"
#include "engine/runtime/FatalError.h"
#include "engine/core/Globals.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/Application.h"

namespace {

// The bar sprites' sizes follow the picture; quads are resized from their
// first vertex with the hot spot re-applied.
void SizeBar(KEL::G_SPRITE& sprite, float w, float h) {
    sprite.SetSize(w, h);
    sprite.TileTexel();
}

// Without a texture the size is 0, so the line bar gets no extent instead of a null pointer being
// read.
float TextureWidth(const KEL::G_SPRITE& sprite) {
    return sprite.Texture() ? static_cast<float>(sprite.Texture()->width) : 0.0f;
}
float TextureHeight(const KEL::G_SPRITE& sprite) {
    return sprite.Texture() ? static_cast<float>(sprite.Texture()->height) : 0.0f;
}

// One sprite serves both edges, so its hot spot has to be set again before each draw; otherwise
// the second edge would use the first one's.
void DrawWithHotSpot(KEL::G_SPRITE& sprite, int code, float x, float y) {
    sprite.SetHotSpot(0.0f, 0.0f, code);
    sprite.mesh.DrawAt(x, y, 0.0f, 1.0f);
}

}  // namespace

// Constructor and destructor are defined here because the header only declares G_SPRITE, and
// unique_ptr needs the full type to delete it.
gcLetterboxBars::gcLetterboxBars() = default;
gcLetterboxBars::~gcLetterboxBars() = default;

bool gcLetterboxBars::Load() {
    KCDocumentRef doc = ResourceDocument(kFile);
    if (!doc) {
        ShowLoadError(kFile);
        return false;
    }
    // A missing "ear" gives null nodes below, so the sprites are still created, just not filled
    // from the file, and Load succeeds.
    const pugi::xml_node ear = doc->document_element().child("ear");
    m_tile = std::make_unique<KEL::G_SPRITE>();
    m_line = std::make_unique<KEL::G_SPRITE>();
    if (pugi::xml_node n = ear.child("ear_tile")) m_tile->LoadXml(n);
    if (pugi::xml_node n = ear.child("ear_line")) m_line->LoadXml(n);
    for (KEL::G_SPRITE* bar : {m_tile.get(), m_line.get()}) {
        // The bits are added with |=, so the render state the sprite already has is kept.
        bar->mesh.renderState |= KEL::kStateAddressMask;
        bar->LoadResources();
    }
    return true;
}

void gcLetterboxBars::Free() {
    for (auto* bar : {&m_tile, &m_line}) {
        // The sprite gives up its resources before it is deleted; the null test lets Free run
        // twice or without a Load.
        if (*bar) (*bar)->ReleaseResources();
        bar->reset();
    }
}

void gcLetterboxBars::Draw() {
    gcApplication& app = gcApplication::Instance();
    if (!m_tile || !m_line) return;
    if (!app.gameSettings.GetBool("fullscreen") && !app.IsMobilePlatform()) return;
    const float W = g_pAppSettings ? static_cast<float>(g_pAppSettings->width) : 1024.0f;
    const float H = g_pAppSettings ? static_cast<float>(g_pAppSettings->height) : 768.0f;
    // The bars fill what the window really shows beside the canvas: their
    // sizes and their orientation both come from that picture.
    int32_t pictureWidth = 0, pictureHeight = 0;
    gcApplication::PictureSize(pictureWidth, pictureHeight);
    const float DW = static_cast<float>(pictureWidth);
    const float DH = static_cast<float>(pictureHeight);
    // DW is divided by DH below, so a picture without area has to stop here.
    if (DW <= 0.0f || DH <= 0.0f) return;
    const uint32_t orientation =
        gcApplication::BarFlagsFor(pictureWidth, pictureHeight, static_cast<int32_t>(W), static_cast<int32_t>(H));
    if (orientation & gcApplication::BarsSide) {
        // The picture's width in canvas units. For a 1920 by 1080 picture and a 1024 by 768
        // canvas, wide is 1365; the strip on each side is (1365 - 1024) / 2 = 170 in whole
        // numbers, and the tile is made three times that, 510.
        const int wide = static_cast<int>(DW / DH * H);
        SizeBar(*m_tile, static_cast<float>((wide - static_cast<int>(W)) / 2 * 3), H);
        SizeBar(*m_line, TextureWidth(*m_line), H);
        DrawWithHotSpot(*m_tile, 0, W, 0.0f);
        DrawWithHotSpot(*m_tile, 2, 0.0f, 0.0f);
        DrawWithHotSpot(*m_line, 0, W, 0.0f);
        DrawWithHotSpot(*m_line, 2, 0.0f, 0.0f);
    } else {
        SizeBar(*m_tile, W, static_cast<float>((static_cast<int>(DH) - static_cast<int>(H)) / 2));
        SizeBar(*m_line, DW, TextureHeight(*m_line));
        DrawWithHotSpot(*m_tile, 0, 0.0f, H);
        DrawWithHotSpot(*m_tile, 6, 0.0f, 0.0f);
        DrawWithHotSpot(*m_line, 0, 0.0f, H);
        DrawWithHotSpot(*m_line, 6, 0.0f, 0.0f);
    }
}
