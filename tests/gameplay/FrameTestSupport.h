#pragma once
// Shared set-up of the board frame and flying bonus tests: a renderer on the
// recording device, a resource manager over the test's Resources folder with
// the frame fixture pictures in it, an event bus, the settings block of a
// fixture level, and a small font on the default texture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Hooks.h"
#include "engine/graphics/FontRegistry.h"
#include "game/gameplay/LevelSettings.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace frametest {

inline std::string FixturePath(const std::string& name) {
    return std::string(VANTOR_SOURCE_DIR) + "/tests/gameplay/fixtures/" + name;
}

inline void SetFrameStep(float seconds) { g_EngineHooks.frameStep.store(seconds); }

// One drawn quad: its upper-left corner, size, colour and texture.
struct Quad {
    float x, y, w, h;
    uint32_t color;
    KCTexture* texture;
};

// Width and height of a glyph of the test font.
constexpr int kGlyphW = 6;
constexpr int kGlyphH = 10;

class FrameTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        SetFrameStep(0.0f);
        // The fixture pictures, as bare resource names of the main repository.
        for (const char* name : {"ear.png", "corner.png", "mark.png", "lock.png", "coin.png"}) {
            std::filesystem::copy_file(FixturePath(std::string("frame/") + name), gfxtest::ResourcesDir() + name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        MountMain();
        AddFont("digits");
        ASSERT_TRUE(LoadSettings("heart_5x5.xml"));
    }
    void TearDown() override {
        SetFrameStep(0.0f);
        GraphicsTest::TearDown();
    }

    bool LoadSettings(const std::string& level) {
        pugi::xml_document doc;
        if (!doc.load_file(FixturePath(level).c_str())) return false;
        return settings.Load(doc.document_element().child("settings"));
    }

    // A font of the ten digits, "+" and "-" on the default texture, each
    // glyph 6 x 10 pixels.
    KCBitmapFont* AddFont(const std::string& name) {
        pugi::xml_document bm;
        pugi::xml_node root = bm.append_child("font");
        root.append_child("common").append_attribute("lineHeight") = kGlyphH;
        pugi::xml_node chars = root.append_child("chars");
        int slot = 0;
        for (int code : {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 43, 45}) {
            pugi::xml_node ch = chars.append_child("char");
            ch.append_attribute("id") = code;
            ch.append_attribute("x") = kGlyphW * slot++;
            ch.append_attribute("width") = kGlyphW;
            ch.append_attribute("height") = kGlyphH;
            ch.append_attribute("xadvance") = kGlyphW;
        }
        fonts.fonts[name] = std::make_unique<KCBitmapFont>();
        KCBitmapFont* font = fonts.fonts[name].get();
        if (!font->LoadNode(root, render->GetDefaultTexture(), KCFontRegistry::kMaxChars)) return nullptr;
        return font;
    }

    // The quads of the device draws since the last call.
    std::vector<Quad> TakeQuads() {
        std::vector<Quad> quads;
        for (const KCRecordedDraw& d : TakeDraws()) {
            for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
                const KEL::KS_VERTEX* v = &d.vertices[q];
                const float x0 = std::min({v[0].x, v[1].x, v[2].x, v[3].x});
                const float x1 = std::max({v[0].x, v[1].x, v[2].x, v[3].x});
                const float y0 = std::min({v[0].y, v[1].y, v[2].y, v[3].y});
                const float y1 = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
                quads.push_back(Quad{std::round(x0), std::round(y0), std::round(x1 - x0), std::round(y1 - y0),
                                     v[0].color, d.texture});
            }
        }
        return quads;
    }
    // Quads of one size.
    static std::vector<Quad> OfSize(const std::vector<Quad>& quads, float w, float h) {
        std::vector<Quad> out;
        for (const Quad& q : quads)
            if (q.w == w && q.h == h) out.push_back(q);
        return out;
    }

    KCEventBus bus;
    gcLevelSettings settings;
    KCFontRegistry fonts;
};

}  // namespace frametest
