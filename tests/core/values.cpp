/*
 * Checks the engine's small value types against hand-worked numbers: text reading and writing,
 * colour packing, chained transforms, matrices, curve and angle helpers, and vertex sizes. Each
 * test builds its own values, so the tests share no state and can run in any order. Failed reads
 * are made on objects that already hold known values, which shows that nothing was partly
 * overwritten. Results that pass through trigonometry are compared with a tolerance, while whole
 * numbers and exact binary fractions are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Values.h"

using namespace KEL;

TEST(Values, VectorAndPointReaders) {
    KS_VECTOR2 v(9, 9);
    EXPECT_FALSE(v.Parse("3"));
    EXPECT_EQ(v, KS_VECTOR2(9, 9));
    // Numbers beyond the ones needed are ignored, so a longer list still reads.
    EXPECT_TRUE(v.Parse("3 4 5"));
    EXPECT_EQ(v, KS_VECTOR2(3, 4));
    // A field that is not a number still counts as a field and reads as 0; only too few fields
    // make the read fail.
    EXPECT_TRUE(v.Parse("x 4"));
    EXPECT_EQ(v, KS_VECTOR2(0, 4));

    KS_VECTOR3 v3(1, 1, 1);
    // A reader that stored numbers as it went would leave (1, 2, 1) here.
    EXPECT_FALSE(v3.Parse("1 2"));
    EXPECT_EQ(v3, KS_VECTOR3(1, 1, 1));
    EXPECT_TRUE(v3.Parse("1.5 -2 3e1"));
    EXPECT_EQ(v3, KS_VECTOR3(1.5f, -2, 30));

    KS_POINT p(7, 7);
    EXPECT_FALSE(p.Parse(""));
    EXPECT_EQ(p, KS_POINT(7, 7));
    // Digits at the start of a field are taken and the rest of that field is dropped.
    EXPECT_TRUE(p.Parse("12abc -4"));
    EXPECT_EQ(p, KS_POINT(12, -4));
    // A number beyond 32 bits saturates instead of wrapping.
    EXPECT_TRUE(p.Parse("99999999999 -99999999999"));
    EXPECT_EQ(p, KS_POINT(INT32_MAX, INT32_MIN));
}

TEST(Values, TextForms) {
    EXPECT_EQ(KS_VECTOR2(0.5f, 60).ToString(), "0.5 60");
    EXPECT_EQ(KS_VECTOR3(1, 2.25f, -3).ToString(), "1 2.25 -3");
    EXPECT_EQ(KS_POINT(3, -4).ToString(), "3 -4");
    EXPECT_EQ(PointsToString({KS_POINT(1, 2), KS_POINT(3, 4)}), "1 2|3 4");
    // Alpha comes first, in decimal: FF, 10, 20, 30 become 255, 16, 32, 48.
    EXPECT_EQ(KS_COLOR(0xFF102030u).ToString(), "255 16 32 48");
    // A text form reads back to the same value.
    KS_VECTOR2 back;
    back.Parse(KS_VECTOR2(1.25f, -7).ToString());
    EXPECT_EQ(back, KS_VECTOR2(1.25f, -7));
}

TEST(Values, Colours) {
    KS_COLOR c;
    EXPECT_TRUE(c.Parse("255 255 0 0"));
    EXPECT_EQ(c.ToARGB(), 0xFFFF0000u);
    EXPECT_FALSE(c.Parse("1 2 3"));
    EXPECT_EQ(c.ToARGB(), 0xFFFF0000u);
    EXPECT_TRUE(c.Parse("300 1 2 3"));
    EXPECT_EQ(c.alpha, 44);  // 300 truncated to 8 bits

    c.ParseHex("ff00ff00");
    EXPECT_EQ(c.ToARGB(), 0xFF00FF00u);
    // Unlike a failed Parse, text without hex digits replaces the old colour with 0.
    c.ParseHex("zz");
    EXPECT_EQ(c.ToARGB(), 0u);

    // Byte order blue, green, red, alpha: the word reads as 0xAARRGGBB.
    KS_COLOR bytes(0x11223344u);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&bytes);
    EXPECT_EQ(raw[0], 0x44);
    EXPECT_EQ(raw[3], 0x11);

    // Channels are clamped to 0..1 and rounded: alpha 2.0 gives FF, and 0.5 * 255 = 127.5 gives 80
    // hex. NaN and negatives give 0.
    EXPECT_EQ(KS_COLORf(1.0f, 0.5f, 0.0f, 2.0f).ToARGB(), 0xFFFF8000u);
    EXPECT_EQ(KS_COLORf(NAN, -1.0f, 0.0f, 0.0f).ToARGB(), 0u);
}

TEST(Values, TransformReaderNeedsTwelveNumbers) {
    KS_TRANSFORM3 t;
    t.position = KS_VECTOR3(5, 5, 5);
    EXPECT_FALSE(t.ParseString("1 2 3 4 5 6 7 8 9 10 11"));
    EXPECT_EQ(t.position, KS_VECTOR3(5, 5, 5));
    KS_TRANSFORM3 parent;
    // Set before the read to show that it leaves the parent link and the reserved field alone.
    t.parent = &parent;
    t.reserved = 3;
    EXPECT_TRUE(t.ParseText("1 2 3 4 5 6 7 8 9 10 11 12"));
    EXPECT_EQ(t.position, KS_VECTOR3(1, 2, 3));
    EXPECT_EQ(t.pivot, KS_VECTOR3(4, 5, 6));
    EXPECT_EQ(t.rotation, KS_VECTOR3(7, 8, 9));
    EXPECT_EQ(t.scale, KS_VECTOR3(10, 11, 12));
    EXPECT_EQ(t.parent, &parent);
    EXPECT_EQ(t.reserved, 3);
}

TEST(Values, ChainedTransform) {
    KS_TRANSFORM3 parent;
    parent.position = KS_VECTOR3(100, 100, 0);
    parent.rotation.z = float(M_PI / 2);
    parent.scale = KS_VECTOR3(2, 2, 1);
    KS_TRANSFORM3 child;
    child.position = KS_VECTOR3(10, 0, 7);
    child.pivot = KS_VECTOR3(1, 2, 0);
    child.parent = &parent;

    // The child's (10, 0) is scaled by 2 to (20, 0), turned a quarter to (0, 20), then moved by
    // (100, 100) to (100, 120). Its pivot takes no part in the position.
    KS_TRANSFORM3 w = child.World();
    EXPECT_NEAR(w.position.x, 100, 1e-4);
    EXPECT_NEAR(w.position.y, 120, 1e-4);
    EXPECT_EQ(w.position.z, 7);  // z stays the child's own
    EXPECT_EQ(w.scale, KS_VECTOR3(2, 2, 1));
    EXPECT_NEAR(w.rotation.z, M_PI / 2, 1e-6);
    EXPECT_EQ(w.pivot, child.pivot);

    // A grandparent's rotation turns the parent's position too.
    KS_TRANSFORM3 root;
    root.rotation.z = float(M_PI);
    parent.parent = &root;
    // The half turn takes the parent to (-100, -100). The child's offset (20, 0), now turned by
    // 270 degrees in all, adds (0, -20).
    KS_TRANSFORM3 w2 = child.World();
    EXPECT_NEAR(w2.position.x, -100, 1e-3);
    EXPECT_NEAR(w2.position.y, -120, 1e-3);

    // WorldToLocal undoes position and angle (not scale) and adds the pivot.
    parent.parent = nullptr;
    // This is the child's own world position without the grandparent, so the offset is zero and
    // only the pivot (1, 2) remains.
    float x = 100, y = 120;
    child.WorldToLocal(x, y);
    EXPECT_NEAR(x, 1, 1e-3);
    EXPECT_NEAR(y, 2, 1e-3);
}

TEST(Values, MatrixApplyTransformMapsLocalPoints) {
    KS_TRANSFORM3 t;
    t.position = KS_VECTOR3(50, 20, 0);
    t.pivot = KS_VECTOR3(10, 10, 0);
    t.scale = KS_VECTOR3(2, 3, 1);
    t.rotation.z = float(M_PI / 2);
    KS_MATRIX m;
    m.ApplyTransform(t);
    // (11, 10) -> minus pivot (1, 0) -> scaled (2, 0) -> turned (0, 2) -> moved (50, 22)
    KS_VECTOR3 p = m.TransformPoint(KS_VECTOR3(11, 10, 0));
    EXPECT_NEAR(p.x, 50, 1e-4);
    EXPECT_NEAR(p.y, 22, 1e-4);

    KS_MATRIX a = KS_MATRIX::Translation(1, 2, 3), out;
    KS_MATRIX b = KS_MATRIX::Scaling(2, 2, 2);
    a.Multiply(out, b);  // out = b x a: scale first, then translate
    // Scaling gives (2, 2, 2), then the move gives (3, 4, 5); the opposite order would give (4, 6,
    // 8).
    KS_VECTOR3 q = out.TransformPoint(KS_VECTOR3(1, 1, 1));
    EXPECT_EQ(q, KS_VECTOR3(3, 4, 5));
}

TEST(Values, BezierAndAngles) {
    KS_VECTOR3 p0(0, 0, 0), p1(0, 1, 0), p2(1, 1, 0), p3(1, 0, 0);
    EXPECT_EQ(EvalCubicBezier(p0, p1, p2, p3, 0.0f), p0);
    EXPECT_EQ(EvalCubicBezier(p0, p1, p2, p3, 1.0f), p3);
    // The weights at one half are 1/8, 3/8, 3/8, 1/8, so x = 3/8 + 1/8 and y = 3/8 + 3/8.
    KS_VECTOR3 mid = EvalCubicBezier(p0, p1, p2, p3, 0.5f);
    EXPECT_NEAR(mid.x, 0.5, 1e-6);
    EXPECT_NEAR(mid.y, 0.75, 1e-6);

    struct Case { KS_VECTOR2 a, b; double expected; };
    // Angles run one way round from a to b, so swapping the side gives 3/2 pi, not a negative
    // angle. Equal directions and zero-length vectors answer a full turn instead of 0.
    const Case cases[] = {
        {{1, 0}, {0, 1}, M_PI / 2},
        {{1, 0}, {0, -1}, 3 * M_PI / 2},
        {{1, 0}, {1, 0}, 2 * M_PI},
        {{0, 0}, {1, 0}, 2 * M_PI},
        // Nearly parallel vectors whose cosine rounds past 1 must not give NaN.
        {{0.1f, 0.3f}, {0.2f, 0.6f}, 2 * M_PI},
        {{0.1f, 0.3f}, {-0.2f, -0.6f}, M_PI},  // opposite: the cosine may round past -1
        {{0, 0}, {0, 0}, 2 * M_PI},
    };
    for (const Case& c : cases) {
        float r = AngleBetween(c.a, c.b);
        EXPECT_FALSE(std::isnan(r));
        EXPECT_NEAR(r, c.expected, 1e-3) << c.a.ToString() << " / " << c.b.ToString();
    }
}

TEST(Values, VertexLayouts) {
    // A new field or padding that changes either size fails here; swapping fields of equal size
    // does not.
    EXPECT_EQ(sizeof(KS_VERTEX), 36u);
    EXPECT_EQ(sizeof(KS_POINT_VERTEX), 20u);
}
