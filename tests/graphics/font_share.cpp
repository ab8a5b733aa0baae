// Bitmap fonts share one glyph table per font element and page texture: the
// table lives while some font holds it, a new document where a freed one lay
// gets its own, and loads from several threads at once agree on one table.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "engine/graphics/BitmapFont.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// No page size: the texture's size stands in, so each texture gives other
// coordinates. Advance of A and the V kerning vary per document.
std::string FontXml(const char* advanceA, const char* kernAV) {
    return std::string("<font><info face='Share'/><common lineHeight='20'/><chars>") +
           "<char id='65' x='32' y='16' width='8' height='12' xoffset='1' yoffset='2' xadvance='" + advanceA +
           "'/><char id='86' x='0' y='0' width='8' height='12' xadvance='9'/></chars><kernings>" +
           "<kerning first='65' second='86' amount='" + kernAV + "'/></kernings></font>";
}

class FontShareTest : public gfxtest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        small = render->CreateTexture(64, 32);
        large = render->CreateTexture(128, 64);
        ASSERT_TRUE(doc.load_string(FontXml("10", "-2").c_str()));
        cached = KCBitmapGlyphTable::CachedTables();
    }
    std::vector<KS_VERTEX> Draw(KCBitmapFont& font, const std::u16string& text) {
        font.DrawText(5, 7, text);
        std::vector<KS_VERTEX> out;
        for (auto& d : TakeDraws()) out.insert(out.end(), d.vertices.begin(), d.vertices.end());
        return out;
    }
    KCTexture* small = nullptr;
    KCTexture* large = nullptr;
    pugi::xml_document doc;
    std::size_t cached = 0;
};

TEST_F(FontShareTest, FontsOfOneDocumentAndTextureShareATableUntilTheLastLetsGo) {
    KCBitmapFont a, b, c;
    ASSERT_TRUE(a.Load(&doc, small, 8));
    ASSERT_TRUE(b.Load(&doc, small, 8));
    ASSERT_TRUE(c.Load(&doc, large, 8));
    EXPECT_EQ(a.FindGlyph('A'), b.FindGlyph('A'));
    EXPECT_NE(a.FindGlyph('A'), c.FindGlyph('A'));
    EXPECT_FLOAT_EQ(a.FindGlyph('A')->u0, 32.0f / 64);
    EXPECT_FLOAT_EQ(c.FindGlyph('A')->u0, 32.0f / 128);  // the other texture's size
    EXPECT_EQ(KCBitmapGlyphTable::CachedTables(), cached + 2);

    // Same table, same vertices; what differs per text stays per text.
    a.hotSpot = b.hotSpot = 0;
    a.color = 0xFF00FF00u;
    const std::vector<KS_VERTEX> va = Draw(a, u"AV");
    const std::vector<KS_VERTEX> vb = Draw(b, u"AV");
    ASSERT_EQ(va.size(), 8u);
    ASSERT_EQ(vb.size(), 8u);
    for (std::size_t i = 0; i < va.size(); ++i) {
        EXPECT_EQ(va[i].x, vb[i].x);
        EXPECT_EQ(va[i].y, vb[i].y);
        EXPECT_EQ(va[i].u, vb[i].u);
        EXPECT_EQ(va[i].v, vb[i].v);
        EXPECT_EQ(va[i].color, 0xFF00FF00u);
        EXPECT_EQ(vb[i].color, 0xFFFFFFFFu);
    }
    EXPECT_FLOAT_EQ(va[4].x, 5 + 10 - 2);  // V after A's advance and kerning

    std::weak_ptr<const KCBitmapGlyphTable> shared = a.Table();
    a.Unload();
    EXPECT_FALSE(shared.expired());
    EXPECT_EQ(b.FindGlyph('A'), &shared.lock()->glyphs.at('A'));
    b.Unload();
    EXPECT_TRUE(shared.expired());
    EXPECT_TRUE(b.Glyphs().empty());
    EXPECT_EQ(KCBitmapGlyphTable::CachedTables(), cached + 1);
    // Reloading keeps the table its font alone holds.
    std::weak_ptr<const KCBitmapGlyphTable> own = c.Table();
    ASSERT_TRUE(c.Load(&doc, large, 8));
    EXPECT_EQ(c.Table(), own.lock());
    c.Unload();
    EXPECT_EQ(KCBitmapGlyphTable::CachedTables(), cached);
}

TEST_F(FontShareTest, ADocumentWhereAFreedOneLayGetsItsOwnGlyphs) {
    std::optional<pugi::xml_document> place;
    auto reload = [&](const char* advanceA, const char* kernAV) {
        const std::string xml = FontXml(advanceA, kernAV);  // made first, so the freed pages may be reused
        place.reset();
        place.emplace();
        ASSERT_TRUE(place->load_string(xml.c_str()));
    };
    reload("10", "-2");
    KCBitmapFont first;
    ASSERT_TRUE(first.Load(&*place, small, 8));

    // Other numbers under the same element, face and glyph ids, as a new
    // document in the freed one's memory would have, while the first font
    // still holds its table.
    pugi::xml_node root = place->document_element();
    root.child("chars").first_child().attribute("xadvance").set_value("12");
    root.child("kernings").first_child().attribute("amount").set_value("-3");
    KCBitmapFont second;
    ASSERT_TRUE(second.Load(&*place, small, 8));
    EXPECT_EQ(second.FindGlyph('A')->xAdvance, 12);
    EXPECT_EQ(second.FindGlyph('V')->Kerning('A'), -3);
    EXPECT_EQ(first.FindGlyph('A')->xAdvance, 10);
    EXPECT_EQ(first.FindGlyph('V')->Kerning('A'), -2);

    // Nobody holds anything, then a new document (at the same address when
    // the allocator hands the pages back).
    first.Unload();
    second.Unload();
    EXPECT_EQ(KCBitmapGlyphTable::CachedTables(), cached);
    reload("14", "-4");
    ASSERT_TRUE(first.Load(&*place, small, 8));
    EXPECT_EQ(first.FindGlyph('A')->xAdvance, 14);
    EXPECT_EQ(first.FindGlyph('V')->Kerning('A'), -4);
}

TEST_F(FontShareTest, ThreadsLoadingAtOnceAgreeOnOneTablePerTexture) {
    // A second document is loaded only by short-lived fonts, so its table is
    // made and dropped over and over while other threads load it.
    pugi::xml_document churn;
    ASSERT_TRUE(churn.load_string(FontXml("13", "-5").c_str()));
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::unique_ptr<KCBitmapFont>> kept[kThreads];
    std::atomic<int> faults{0};
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            --waiting;
            while (waiting.load() > 0) std::this_thread::yield();
            for (KCTexture* tex : {small, large}) {
                kept[t].push_back(std::make_unique<KCBitmapFont>());
                if (!kept[t].back()->Load(&doc, tex, 4)) ++faults;
            }
            for (int k = 0; k < kRounds; ++k) {
                KCBitmapFont font;
                if (!font.Load(&doc, k % 2 ? large : small, 4) || font.Table() != kept[t][k % 2]->Table()) ++faults;
                KCBitmapFont brief;
                if (!brief.Load(&churn, small, 4) || brief.FindGlyph('A')->xAdvance != 13 ||
                    brief.FindGlyph('V')->Kerning('A') != -5)
                    ++faults;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(faults.load(), 0);
    for (int t = 1; t < kThreads; ++t)
        for (int i = 0; i < 2; ++i) EXPECT_EQ(kept[t][i]->Table(), kept[0][i]->Table()) << t << " " << i;
    EXPECT_NE(kept[0][0]->Table(), kept[0][1]->Table());
    for (auto& fonts : kept) fonts.clear();
    EXPECT_EQ(KCBitmapGlyphTable::CachedTables(), cached);
}

}  // namespace
