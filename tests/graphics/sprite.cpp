// Sprites from XML, their texture references, hit tests, the sprite holder
// and nine-slice frames.
#include <algorithm>

#include <pugixml.hpp>

#include "engine/graphics/Sprite.h"
#include "tests/graphics/GraphicsTestSupport.h"

using namespace KEL;

namespace {

// Checks sprites and nine-slice frames by their geometry, their texture use counts and the quads
// they queue for drawing. SetUp writes small images and cursor files of known size, so expected
// corners and sizes follow by arithmetic. A test builds a sprite or frame from a name or from
// parsed XML, loads its resources, then reads its fields or takes the recorded draws. The use
// counts in the resource records are the shared state: a load, copy, rename, release or
// destruction must leave them balanced. The parsed document is shared within a test too, so a node
// is read before the next parse.
class SpriteTest : public gfxtest::GraphicsTest {
protected:
    // Each image has its own size, so a wrong texture shows up as a wrong width or height. Plain
    // text in broken.png makes decoding fail on a file that exists, and the unclosed tags of
    // bad.xml make its parse fail.
    void SetUp() override {
        GraphicsTest::SetUp();
        gfxtest::WritePngResource("tex64.png", 64, 64, 0xFFFF0000u);
        gfxtest::WritePngResource("tex32x16.png", 32, 16, 0xFF00FF00u);
        gfxtest::WritePngResource("corner.png", 16, 16, 0xFF0000FFu);
        gfxtest::WritePngResource("edge.png", 8, 8, 0xFFFFFFFFu);
        gfxtest::WritePngResource("tall.png", 16, 24, 0xFF00FFFFu);
        gfxtest::WriteResource("broken.png", "not an image at all");
        gfxtest::WriteResource("cursor.xml", "<cursor><file>tex32x16.png</file></cursor>");
        gfxtest::WriteResource("cursor2.xml", "<cursor><file>tex64.png</file></cursor>");
        gfxtest::WriteResource("bad.xml", "<cursor><file>");
        MountMain();
    }
    // The record is dereferenced directly, so the name must be one that the resource manager has a
    // record for.
    int Uses(const std::string& name) { return Record(name)->useCount; }
    // The returned node is a handle into doc, and the reset here ends every node from an earlier
    // call. Malformed text marks the test as failed but does not stop it; the caller then gets
    // whatever root is left.
    pugi::xml_node Parse(const char* xml) {
        doc.reset();
        EXPECT_TRUE(doc.load_string(xml));
        return doc.document_element();
    }
    // Kept as a member because pugixml nodes do not own their data; a local document would leave
    // Parse returning a dead handle.
    pugi::xml_document doc;
};

TEST_F(SpriteTest, XmlReadsEveryKey) {
    G_SPRITE s(Parse(
        "<S TEXTURE='ignored.png'><FILE>tex64.png</FILE><HOT_SPOT>HS_UL</HOT_SPOT><POS>5 6</POS>"
        "<SIZE>10 20</SIZE><COLOR>128 255 0 16</COLOR><TEXEL>0.25 0.5 0.75 1</TEXEL></S>"));
    // The FILE element wins over the TEXTURE attribute when both are present.
    EXPECT_EQ(s.textureName, "tex64.png");
    EXPECT_EQ(s.hotSpot, 0);
    EXPECT_FLOAT_EQ(s.Transform()->position.x, 5);
    EXPECT_FLOAT_EQ(s.Transform()->position.y, 6);
    EXPECT_FLOAT_EQ(s.width, 10);
    EXPECT_FLOAT_EQ(s.height, 20);
    // Vertices are local to the sprite: vertex 2 is the far corner at (10, 20), without the
    // position (5, 6) added.
    EXPECT_FLOAT_EQ(s.mesh.vertices[2].x, 10);
    EXPECT_FLOAT_EQ(s.mesh.vertices[2].y, 20);
    // The four numbers fill the colour from the highest byte down: 128, 255, 0, 16 become 80, FF,
    // 00, 10.
    EXPECT_EQ(s.mesh.vertices[3].color, 0x80FF0010u);
    // TEXEL holds two corners: the first pair goes to vertex 0 and the second pair to the opposite
    // vertex 2.
    EXPECT_FLOAT_EQ(s.mesh.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(s.mesh.vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(s.mesh.vertices[2].u, 0.75f);
    EXPECT_FLOAT_EQ(s.mesh.vertices[2].v, 1.0f);
    EXPECT_EQ(s.mesh.texture, render->GetDefaultTexture());  // XML never loads the texture
    EXPECT_EQ(s.mesh.renderState, 0x2432u);
}

TEST_F(SpriteTest, XmlNameFormsPositionAndHotSpot) {
    // The pivot shows which hot spot was applied. On a width of 40, HS_MR gives 40, while an
    // unknown name falls back to the middle, 40 / 2 = 20. With neither a size nor a loaded texture
    // the middle pivot is -0.5. In TRANSFORM the first number becomes position x and the fourth
    // pivot x.
    struct Case {
        const char* xml;
        const char* name;
        float x, pivotX;
    } cases[] = {
        {"<S TEXTURE='a.png'/>", "a.png", 0, -0.5f},
        {"<S><FILE>b.png</FILE></S>", "b.png", 0, -0.5f},
        {"<S/>", "", 0, -0.5f},
        // TRANSFORM after POS decides the position.
        {"<S><POS>5 6</POS><TRANSFORM>70 80 0 3 0 0 0 0 0 1 1 1</TRANSFORM></S>", "", 70, 3},
        {"<S><SIZE>40 10</SIZE><HOT_SPOT>HS_MR</HOT_SPOT></S>", "", 0, 40},
        {"<S><SIZE>40 10</SIZE><HOT_SPOT>bogus</HOT_SPOT></S>", "", 0, 20},
        {"<S><POS>9</POS></S>", "", 0, -0.5f},  // one number leaves the position
    };
    for (const Case& c : cases) {
        G_SPRITE s(Parse(c.xml));
        EXPECT_EQ(s.textureName, c.name) << c.xml;
        EXPECT_FLOAT_EQ(s.Transform()->position.x, c.x) << c.xml;
        EXPECT_FLOAT_EQ(s.Transform()->pivot.x, c.pivotX) << c.xml;
    }
    G_SPRITE s;
    // An empty node is reported as a failure through the return value.
    EXPECT_FALSE(s.LoadXml(pugi::xml_node()));
}

TEST_F(SpriteTest, LoadResourcesTakesTheTextureSizeUnlessSizeWasGiven) {
    G_SPRITE natural("tex64.png");
    natural.LoadResources();
    EXPECT_TRUE(natural.HasTexture());
    EXPECT_FLOAT_EQ(natural.width, 64);
    EXPECT_FLOAT_EQ(natural.mesh.vertices[2].y, 64);
    // The pivot depends on the width, so it must be worked out again once the texture supplies
    // one: 64 / 2 = 32.
    EXPECT_FLOAT_EQ(natural.Transform()->pivot.x, 32);  // HS_MID re-applied

    // An explicit SIZE survives loading: the quad stays 10 x 20 although the image is 64 x 64.
    G_SPRITE sized(Parse("<S><FILE>tex64.png</FILE><SIZE>10 20</SIZE></S>"));
    sized.LoadResources();
    EXPECT_FLOAT_EQ(sized.width, 10);
    EXPECT_FLOAT_EQ(sized.mesh.vertices[2].y, 20);
    // Both sprites are still alive and each holds its own reference to the same texture.
    EXPECT_EQ(Uses("tex64.png"), 2);
}

TEST_F(SpriteTest, ReferencesAreTakenOnceAndGivenBack) {
    {
        // The inner block ends the sprite's life before the last count is read, so the
        // destructor's release can be observed.
        G_SPRITE s("tex64.png");
        s.ReleaseResources();  // shows the default texture: nothing to give back
        EXPECT_EQ(Uses("tex64.png"), 0);
        s.LoadResources();
        // A second load while the texture is held must not count again, or one release would leave
        // the texture in use.
        s.LoadResources();
        EXPECT_EQ(Uses("tex64.png"), 1);
        EXPECT_NE(s.Texture(), render->GetDefaultTexture());
        s.ReleaseResources();
        EXPECT_EQ(Uses("tex64.png"), 0);
        EXPECT_EQ(s.Texture(), render->GetDefaultTexture());
        s.LoadResources();
        // No further LoadResources call is needed: the old count goes from 1 to 0 and the new one
        // from 0 to 1.
        s.SetTextureName("tex32x16.png");  // held: swap the reference over
        EXPECT_EQ(Uses("tex64.png"), 0);
        EXPECT_EQ(Uses("tex32x16.png"), 1);
    }
    EXPECT_EQ(Uses("tex32x16.png"), 0);  // the destructor gives it back

    // One file does not exist and the other cannot be decoded. Both leave the sprite drawable with
    // the default texture instead of dropping its quad.
    for (const char* name : {"missing.png", "broken.png"}) {
        G_SPRITE s(name);
        s.LoadResources();
        EXPECT_FALSE(s.HasTexture()) << name;
        EXPECT_EQ(s.Texture(), render->GetDefaultTexture()) << name;
        s.Draw();
        auto draws = TakeDraws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].texture, render->GetDefaultTexture());
    }
    // A failed load must not leave a reference behind, even though the file itself was found.
    EXPECT_EQ(Uses("broken.png"), 0);
}

TEST_F(SpriteTest, CopiesAndAssignmentsKeepTheirOwnReference) {
    G_SPRITE a("tex64.png");
    a.LoadResources();
    a.SetColor(0x11223344u);
    a.Transform()->position.x = 12;
    {
        // The copy takes a second reference and gets its own transform and vertices with equal
        // values, so moving or recolouring one sprite leaves the other alone.
        G_SPRITE b(a);
        EXPECT_EQ(Uses("tex64.png"), 2);
        EXPECT_TRUE(b.HasTexture());
        EXPECT_NE(b.Transform(), a.Transform());
        EXPECT_FLOAT_EQ(b.Transform()->position.x, 12);
        EXPECT_EQ(b.mesh.vertices[0].color, 0x11223344u);
        EXPECT_NE(b.mesh.vertices, a.mesh.vertices);
    }
    EXPECT_EQ(Uses("tex64.png"), 1);

    // Going through a reference makes this a self-assignment. It must neither lose the texture nor
    // count it twice, and the transform has to keep its values.
    G_SPRITE& alias = a;
    a = alias;
    EXPECT_EQ(Uses("tex64.png"), 1);
    EXPECT_TRUE(a.HasTexture());
    EXPECT_FLOAT_EQ(a.Transform()->position.x, 12);

    G_SPRITE c("tex32x16.png");
    c.LoadResources();
    c = a;  // c gives back its own texture and takes one on a's
    EXPECT_EQ(Uses("tex32x16.png"), 0);
    EXPECT_EQ(Uses("tex64.png"), 2);

    // Declared before the sprites that point to it, so it is destroyed after them. A transform set
    // from outside is shared by the copy, not duplicated, and the copy does not own it.
    KS_TRANSFORM3 shared;
    G_SPRITE d;
    d.SetTransform(&shared);
    G_SPRITE e(d);
    EXPECT_EQ(e.Transform(), &shared);
    EXPECT_FALSE(e.ownsTransform);
}

TEST_F(SpriteTest, HitTestIncludesTheBordersAndFollowsTheParent) {
    KS_TRANSFORM3 parent;
    parent.position = KS_VECTOR3(100, 100, 0);
    G_SPRITE s(Parse("<S><SIZE>20 10</SIZE><HOT_SPOT>HS_UL</HOT_SPOT><POS>5 5</POS></S>"));
    // The parent's offset is added to the sprite's: the upper-left corner lies at 100 + 5 = 105 on
    // both axes and the lower-right at (125, 115). Points exactly on those corners count as
    // inside.
    s.Transform()->parent = &parent;
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{105, 105, true}, {125, 115, true}, {125.01f, 115, false}, {104.9f, 110, false},
                 {115, 115.5f, false}};
    for (const Case& c : cases) EXPECT_EQ(s.HitTestPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(SpriteTest, ASpriteMadeBeforeTheRendererDrawsWithTheDefaultTexture) {
    KCRender* saved = g_pRender;
    // The renderer pointer is null only while the sprite is constructed and is restored before
    // drawing. The sprite therefore starts with a null texture, and the default one has to be
    // substituted at draw time.
    g_pRender = nullptr;
    G_SPRITE early;
    g_pRender = saved;
    EXPECT_EQ(early.Texture(), nullptr);
    early.Draw();
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, render->GetDefaultTexture());
    EXPECT_NE(draws[0].stateWord & 0x400u, 0u);
}

TEST_F(SpriteTest, DrawPlacesTheQuadByItsHotSpot) {
    G_SPRITE s(Parse("<S><FILE>tex32x16.png</FILE><POS>100 50</POS></S>"));
    s.LoadResources();
    s.Draw();
    auto draws = TakeDraws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].texture, s.Texture());
    // The default hot spot is the middle, so half of 32 x 16 is taken off the position: 100 - 16 =
    // 84 and 50 - 8 = 42. The opposite corner is (116, 58).
    EXPECT_FLOAT_EQ(draws[0].vertices[0].x, 84);
    EXPECT_FLOAT_EQ(draws[0].vertices[0].y, 42);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].x, 116);
    EXPECT_FLOAT_EQ(draws[0].vertices[2].y, 58);
}

TEST_F(SpriteTest, HolderReadsTheTextureNameAndDropsTheXmlReference) {
    KCSpriteHolder holder;
    // Neither a missing file nor a malformed one may create a sprite.
    EXPECT_FALSE(holder.Load("nothing.xml"));
    EXPECT_FALSE(holder.Load("bad.xml"));
    EXPECT_EQ(holder.Sprite(), nullptr);
    ASSERT_TRUE(holder.Load("cursor.xml"));
    ASSERT_NE(holder.Sprite(), nullptr);
    EXPECT_EQ(holder.Sprite()->textureName, "tex32x16.png");
    EXPECT_EQ(holder.Sprite()->hotSpot, 0);
    EXPECT_EQ(Uses("cursor.xml"), 0);
    // The sprite must hold its texture here, so that the second Load has a reference to move from
    // the old name to the new one.
    holder.Sprite()->LoadResources();
    G_SPRITE* first = holder.Sprite();
    ASSERT_TRUE(holder.Load("cursor2.xml"));  // the same sprite, renamed
    EXPECT_EQ(holder.Sprite(), first);
    EXPECT_EQ(Uses("tex32x16.png"), 0);
    EXPECT_EQ(Uses("tex64.png"), 1);
}

using NineSliceTest = SpriteTest;

TEST_F(NineSliceTest, StretchesTheMiddleAndEdgesAroundTheCentre) {
    KCNineSlice frame;
    frame.transform.position = KS_VECTOR3(200, 100, 0);
    // The assertion tests that the parsed root is not empty; the same root is then fetched from
    // doc again.
    ASSERT_TRUE(Parse("<border ul='corner.png' ur='corner.png' dl='corner.png' dr='corner.png' "
                      "up='edge.png' dn='edge.png' lt='edge.png' rt='edge.png' mid='edge.png'/>"));
    frame.LoadXml(doc.document_element());
    frame.width = 100;
    frame.height = 60;
    frame.LoadResources();
    // The border comes from the corners, 16 + 16 on each axis, not from the 8-pixel edges. That
    // leaves 100 - 32 = 68 by 60 - 32 = 28 for the middle.
    EXPECT_FLOAT_EQ(frame.borderWidth, 32);
    EXPECT_FLOAT_EQ(frame.borderHeight, 32);
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::MID].width, 68);
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::MID].height, 28);
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::UP].width, 68);
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::DN].width, 68);
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::LT].height, 28);
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::RT].height, 28);
    // The middle carries both bits of the mask, the upper edge only 0x8000 and the left edge only
    // 0x10000.
    EXPECT_EQ(frame.parts[KCNineSlice::MID].mesh.renderState & 0x18000u, 0x18000u);
    EXPECT_EQ(frame.parts[KCNineSlice::UP].mesh.renderState & 0x18000u, 0x8000u);
    EXPECT_EQ(frame.parts[KCNineSlice::LT].mesh.renderState & 0x18000u, 0x10000u);

    render->SetOpenBatches(1);  // the device draws in the order the parts are queued
    frame.Draw();
    // Corners, edges and middle share textures in turn; read every quad.
    std::vector<KS_VERTEX> all;
    // One recorded draw can hold several quads, so the vertices are joined into one list in draw
    // order.
    for (auto& d : TakeDraws()) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    // Nine parts of four vertices each. This has to stop the test on a mismatch, since the loop
    // below indexes up to vertex 34.
    ASSERT_EQ(all.size(), 36u);
    // Part order: ul, up, ur, rt, dr, dn, dl, lt, mid (mid last, on top).
    // Centre area (166, 86)-(234, 114); each row: vertex 0 x, y and vertex 2 x, y.
    const float expected[9][4] = {
        {150, 70, 166, 86},    // ul: its lower-right corner on the centre's upper-left
        {166, 78, 234, 86},    // up
        {234, 70, 250, 86},    // ur
        {234, 86, 242, 114},   // rt
        {234, 114, 250, 130},  // dr
        {166, 114, 234, 122},  // dn
        {150, 114, 166, 130},  // dl
        {158, 86, 166, 114},   // lt
        {166, 86, 234, 114},   // mid
    };
    // Part i starts at vertex 4 * i, and its vertices 0 and 2 are opposite corners, enough to fix
    // an upright rectangle.
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(all[4 * i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(all[4 * i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(all[4 * i + 2].x, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(all[4 * i + 2].y, expected[i][3]) << i;
    }
    frame.ReleaseResources();
    EXPECT_EQ(Uses("corner.png"), 0);
    EXPECT_EQ(Uses("edge.png"), 0);
}

TEST_F(NineSliceTest, WithoutMiddleTheEdgesPlaceTheCentreAndMissingPartsAreNotDrawn) {
    KCNineSlice frame;
    ASSERT_TRUE(Parse("<border ul='corner.png' up='edge.png' lt='edge.png'/>"));
    frame.LoadXml(doc.document_element());
    frame.width = -1;  // takes the border width
    frame.height = 0;  // takes the border height
    frame.LoadResources();
    // Only the upper-left corner adds to the border, so each side is 16 and the inner area is 16 -
    // 16 = 0.
    EXPECT_FLOAT_EQ(frame.width, 16);
    EXPECT_FLOAT_EQ(frame.height, 16);
    // up is stretched to the inner width 0; lt to the inner height 0.
    EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::UP].width, 0);
    frame.Draw();
    auto draws = TakeDraws();
    size_t quads = 0;
    // Quads are counted by vertices because the number of draws depends on batching. The two edges
    // count although they are stretched to zero; the six absent parts add nothing.
    for (auto& d : draws) quads += d.vertices.size() / 4;
    EXPECT_EQ(quads, 3u);
}

TEST_F(NineSliceTest, AFrameWithoutASizeIsJustItsBorder) {
    // -1 or the 0 of a new frame, in either direction; never a negative middle.
    for (float unset : {-1.0f, 0.0f}) {
        KCNineSlice frame;
        // One corner in each column and each row is enough for the full border of 16 + 16 = 32
        // both ways.
        frame.LoadXml(Parse("<b ul='corner.png' dr='corner.png' mid='edge.png'/>"));
        frame.width = unset;
        frame.height = unset;
        frame.LoadResources();
        EXPECT_FLOAT_EQ(frame.width, 32) << unset;
        EXPECT_FLOAT_EQ(frame.height, 32) << unset;
        EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::MID].width, 0) << unset;
        EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::MID].height, 0) << unset;
    }
}

TEST_F(NineSliceTest, BorderHeightIsTheUpperRowPlusTheLowerRow) {
    // Lower corners taller than the upper ones: the frame still spans its height.
    struct Case {
        const char* xml;
        float borderWidth, borderHeight;
    } cases[] = {
        {"<b ul='corner.png' ur='corner.png' dl='tall.png' dr='tall.png' up='edge.png' dn='edge.png' "
         "lt='edge.png' rt='edge.png' mid='edge.png'/>",
         32, 40},
        {"<b ur='corner.png' dr='tall.png' rt='edge.png' mid='edge.png'/>", 16, 40},
        {"<b dl='tall.png' mid='edge.png'/>", 16, 24},
    };
    for (const Case& c : cases) {
        KCNineSlice frame;
        frame.LoadXml(Parse(c.xml));
        frame.width = 100;
        frame.height = 60;
        frame.LoadResources();
        EXPECT_FLOAT_EQ(frame.borderWidth, c.borderWidth) << c.xml;
        // The rows add up: an upper corner of 16 and a lower one of 24 give 40, and with no upper
        // corner the height is just 24. Corners in the same column do not add to the width, so ur
        // with dr stays at 16.
        EXPECT_FLOAT_EQ(frame.borderHeight, c.borderHeight) << c.xml;
        EXPECT_FLOAT_EQ(frame.parts[KCNineSlice::MID].height, 60 - c.borderHeight) << c.xml;
        frame.Draw();
        // The start values lie far outside the frame, so the first vertex replaces both.
        float top = 1e9f, bottom = -1e9f;
        for (auto& d : TakeDraws())
            for (const KS_VERTEX& v : d.vertices) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
        // The drawn extent is checked for the first two cases, where a side column stacks 16 + 20
        // + 24 = 60.
        if (c.borderHeight == 40) {
            EXPECT_FLOAT_EQ(bottom - top, 60) << c.xml;
        }
        frame.ReleaseResources();
    }
}

}  // namespace
