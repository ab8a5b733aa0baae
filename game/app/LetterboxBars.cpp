#include "game/app/LetterboxBars.h"

#include <memory>

#include <pugixml.hpp>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/graphics/Sprite.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/Render.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/Application.h"

namespace {

std::unique_ptr<KEL::G_SPRITE> g_barTile;
std::unique_ptr<KEL::G_SPRITE> g_barLine;

// The bar sprites' sizes follow the desktop; quads are resized from their
// first vertex with the hot spot re-applied.
void SizeBar(KEL::G_SPRITE& sprite, float w, float h) {
    sprite.SetSize(w, h);
    sprite.TileTexel();
}

float TextureWidth(const KEL::G_SPRITE& sprite) {
    return sprite.Texture() ? static_cast<float>(sprite.Texture()->width) : 0.0f;
}
float TextureHeight(const KEL::G_SPRITE& sprite) {
    return sprite.Texture() ? static_cast<float>(sprite.Texture()->height) : 0.0f;
}

void DrawWithHotSpot(KEL::G_SPRITE& sprite, int code, float x, float y) {
    sprite.SetHotSpot(0.0f, 0.0f, code);
    sprite.mesh.DrawAt(x, y, 0.0f, 1.0f);
}

}  // namespace

bool LoadBars() {
    KCDocumentRef doc = ResourceDocument("data data.xml");
    if (!doc) return false;
    const pugi::xml_node ear = doc->document_element().child("ear");
    g_barTile = std::make_unique<KEL::G_SPRITE>();
    g_barLine = std::make_unique<KEL::G_SPRITE>();
    if (pugi::xml_node n = ear.child("ear_tile")) g_barTile->LoadXml(n);
    if (pugi::xml_node n = ear.child("ear_line")) g_barLine->LoadXml(n);
    for (KEL::G_SPRITE* bar : {g_barTile.get(), g_barLine.get()}) {
        bar->mesh.renderState |= KEL::kStateAddressMask;
        bar->LoadResources();
    }
    return true;
}

void FreeBars() {
    for (auto* bar : {&g_barTile, &g_barLine}) {
        if (*bar) (*bar)->ReleaseResources();
        bar->reset();
    }
}

void DrawBars() {
    gcApplication& app = gcApplication::Instance();
    if (!g_barTile || !g_barLine) return;
    if (!app.gameSettings.GetBool("fullscreen") && !app.IsMobilePlatform()) return;
    const float W = g_pAppSettings ? static_cast<float>(g_pAppSettings->width) : 1024.0f;
    const float H = g_pAppSettings ? static_cast<float>(g_pAppSettings->height) : 768.0f;
    // The bars fill what the window really shows beside the canvas.
    const float DW = static_cast<float>(g_pRender ? g_pRender->BackBufferWidth() : g_DesktopWidth);
    const float DH = static_cast<float>(g_pRender ? g_pRender->BackBufferHeight() : g_DesktopHeight);
    if (DW <= 0.0f || DH <= 0.0f) return;
    if (app.BarFlags() & gcApplication::BarsSide) {
        const int wide = static_cast<int>(DW / DH * H);
        SizeBar(*g_barTile, static_cast<float>((wide - static_cast<int>(W)) / 2 * 3), H);
        SizeBar(*g_barLine, TextureWidth(*g_barLine), H);
        DrawWithHotSpot(*g_barTile, 0, W, 0.0f);
        DrawWithHotSpot(*g_barTile, 2, 0.0f, 0.0f);
        DrawWithHotSpot(*g_barLine, 0, W, 0.0f);
        DrawWithHotSpot(*g_barLine, 2, 0.0f, 0.0f);
    } else {
        SizeBar(*g_barTile, W, static_cast<float>((static_cast<int>(DH) - static_cast<int>(H)) / 2));
        SizeBar(*g_barLine, DW, TextureHeight(*g_barLine));
        DrawWithHotSpot(*g_barTile, 0, 0.0f, H);
        DrawWithHotSpot(*g_barTile, 6, 0.0f, 0.0f);
        DrawWithHotSpot(*g_barLine, 0, 0.0f, H);
        DrawWithHotSpot(*g_barLine, 6, 0.0f, 0.0f);
    }
}
