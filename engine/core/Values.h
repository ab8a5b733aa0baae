#pragma once
// The engine's small value types: vectors, points, colours, the 4x4 matrix,
// the vertex layouts of the batch buffers and the hierarchical 2-D transform
// that widgets, meshes, sprites and tasks share by pointer. Every type that
// appears in data files has a reader from its text form (numbers separated by
// single blanks); a piece that is not a number reads as 0.
#include <cstdint>
#include <string>
#include <vector>

namespace KEL {

struct KS_VECTOR2 {
    float x = 0.0f;
    float y = 0.0f;

    KS_VECTOR2() = default;
    KS_VECTOR2(float x_, float y_) : x(x_), y(y_) {}

    // Needs at least two pieces; otherwise the vector is left unchanged.
    bool Parse(const std::string& text);
    // "x y"
    std::string ToString() const;
    float Length() const;
    bool operator==(const KS_VECTOR2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const KS_VECTOR2& o) const { return !(*this == o); }
};

struct KS_VECTOR3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    KS_VECTOR3() = default;
    KS_VECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // Needs at least three pieces; otherwise the vector is left unchanged.
    bool Parse(const std::string& text);
    std::string ToString() const;
    bool operator==(const KS_VECTOR3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const KS_VECTOR3& o) const { return !(*this == o); }
};

struct KS_POINT {
    int32_t x = 0;
    int32_t y = 0;

    KS_POINT() = default;
    KS_POINT(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    // Needs at least two pieces; otherwise the point is left unchanged.
    bool Parse(const std::string& text);
    std::string ToString() const;
    bool operator==(const KS_POINT& o) const { return x == o.x && y == o.y; }
    bool operator!=(const KS_POINT& o) const { return !(*this == o); }
};

// A point list as text: the points joined with "|".
std::string PointsToString(const std::vector<KS_POINT>& points);

struct KS_COLORf {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    KS_COLORf() = default;
    KS_COLORf(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // 0xAARRGGBB; each channel clamped to 0..1 and rounded.
    uint32_t ToARGB() const;
    static KS_COLORf FromARGB(uint32_t argb);
};

// Byte order blue, green, red, alpha: read as one little-endian word the
// four bytes are 0xAARRGGBB, which is what the vertex colour expects.
struct KS_COLOR {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;

    KS_COLOR() = default;
    explicit KS_COLOR(uint32_t argb) { SetARGB(argb); }

    // Four decimal numbers, alpha first; fewer leave the colour unchanged.
    bool Parse(const std::string& text);
    // Hexadecimal ARGB text ("ff00ff00"); no hex digits give 0.
    void ParseHex(const std::string& text);
    uint32_t ToARGB() const;
    void SetARGB(uint32_t argb);
    // "a r g b"
    std::string ToString() const;
    bool operator==(const KS_COLOR& o) const { return ToARGB() == o.ToARGB(); }
    bool operator!=(const KS_COLOR& o) const { return !(*this == o); }
};

struct KS_TRANSFORM3;

// Row-vector convention: a point is a row vector multiplied on the left, so
// the translation is the fourth row. m[row][column].
struct KS_MATRIX {
    float m[4][4];

    KS_MATRIX() { SetIdentity(); }

    void SetIdentity();
    // out := other x this (the argument on the left).
    void Multiply(KS_MATRIX& out, const KS_MATRIX& other) const;
    // For each non-zero angle in the order x, y, z: this := R x this.
    void Rotate(float ax, float ay, float az);
    // this := T(position) R S T(-pivot) x this, i.e. a local point is moved by
    // minus the pivot, scaled, rotated, moved to the position and then mapped
    // by what the matrix held before.
    void ApplyTransform(const KS_TRANSFORM3& t);
    // Maps a point (row vector, w = 1) through the matrix.
    KS_VECTOR3 TransformPoint(const KS_VECTOR3& p) const;
    // The same, keeping all four homogeneous coordinates (x, y, z, w), not
    // divided by w: a point through a projection in clip space.
    void ProjectPoint(float x, float y, float z, float out[4]) const;

    static KS_MATRIX Translation(float x, float y, float z);
    static KS_MATRIX Scaling(float x, float y, float z);
};

struct KS_TRANSFORM3 {
    float reserved = 0.0f;
    KS_VECTOR3 pivot;
    KS_VECTOR3 rotation;  // radians; z is the 2-D angle
    KS_VECTOR3 scale{1.0f, 1.0f, 1.0f};
    KS_VECTOR3 position;
    KS_TRANSFORM3* parent = nullptr;  // not owned; must outlive this transform

    // Twelve numbers: position, pivot, rotation, scale (three each). Fewer
    // leave the transform unchanged; reserved and parent are never touched.
    bool ParseText(const char* text);
    bool ParseString(const std::string& text);
    // Copies pivot, rotation, scale, position and parent.
    void CopyFrom(const KS_TRANSFORM3& other);
    // The world transform: this transform combined with its parents' chain.
    KS_TRANSFORM3& ComposeWithParents(KS_TRANSFORM3& out) const;
    KS_TRANSFORM3 World() const {
        KS_TRANSFORM3 out;
        return ComposeWithParents(out);
    }
    // Combines this (a copy of the child) with the parent's world transform.
    void CombineWithParent(const KS_TRANSFORM3& parentWorld);
    // Maps a screen point into the transform's local frame (for hit tests);
    // scale is not undone.
    void WorldToLocal(float& x, float& y) const;
};

struct KS_TRANSFORM3_AUTO : KS_TRANSFORM3 {
    // Fractions of the design canvas's width and height for the position;
    // negative means "not given".
    float auto_x = -1.0f;
    float auto_y = -1.0f;
};

#pragma pack(push, 1)
// Vertex of the batch buffers. Quads are four of these drawn with the index
// list 0, 1, 2, 0, 2, 3.
struct KS_VERTEX {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    uint32_t color = 0xFFFFFFFFu;  // 0xAARRGGBB
    float u = 0.0f, v = 0.0f;
};

// Point-sprite vertex; a particle record begins with these five values.
struct KS_POINT_VERTEX {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float size = 1.0f;
    uint32_t color = 0xFFFFFFFFu;  // 0xAARRGGBB
};
#pragma pack(pop)
static_assert(sizeof(KS_VERTEX) == 36, "KS_VERTEX is the 36-byte batch vertex");
static_assert(sizeof(KS_POINT_VERTEX) == 20, "KS_POINT_VERTEX is the 20-byte point vertex");

// t = 0 gives exactly P0, t = 1 exactly P3.
KS_VECTOR3 EvalCubicBezier(const KS_VECTOR3& p0, const KS_VECTOR3& p1, const KS_VECTOR3& p2,
                           const KS_VECTOR3& p3, float t);

// Angle from a to b in (0, 2*pi]; 2*pi when either vector has length zero.
float AngleBetween(const KS_VECTOR2& a, const KS_VECTOR2& b);

}  // namespace KEL
