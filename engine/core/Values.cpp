/*
 * Reads the small value types from blank-separated text, writes them back, and does the colour,
 * matrix and transform arithmetic on them. The readers of number lists cut the text with
 * SplitStringCopy and check the number of pieces before they touch a field, so a short text
 * changes nothing. KS_TRANSFORM3 finds a world placement through its parent pointers:
 * ComposeWithParents recurses up to the root and CombineWithParent folds in one level at a time on
 * the way back. KS_MATRIX is a separate route: ApplyTransform works from one transform's own
 * fields and does not follow its parent.
 */
#include "engine/core/Values.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/TextUtils.h"

namespace KEL {

namespace {

// The standard decimal conversions read the leading number; a piece that is
// not a number reads as 0. strtod/strtol honour the C locale, which the
// program never changes.
float PieceToFloat(const std::string& piece) {
    return static_cast<float>(std::strtod(piece.c_str(), nullptr));
}

// Converts in 64 bits first so that a number too large for int32_t can be seen and clamped:
// "3000000000" gives 2147483647.
int32_t PieceToInt(const std::string& piece) {
    long long v = std::strtoll(piece.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

uint8_t ClampChannel(float v) {
    if (v >= 1.0f) return 255;
    if (!(v > 0.0f)) return 0;  // also NaN
    // Adding a half before the cast rounds to nearest, so 0.5 gives 128, and a byte taken through
    // FromARGB and back through ToARGB keeps its value.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

// ---- vectors and points --------------------------------------------------

bool KS_VECTOR2::Parse(const std::string& text) {
    // Adjacent blanks leave an empty piece that counts and reads as 0: "1", two blanks and "2"
    // give (1, 0), and the 2 is ignored. Pieces past the needed ones are ignored too.
    auto pieces = SplitStringCopy(text, ' ');
    if (pieces.size() < 2) return false;
    x = PieceToFloat(pieces[0]);
    y = PieceToFloat(pieces[1]);
    return true;
}

std::string KS_VECTOR2::ToString() const { return FloatToString(x) + " " + FloatToString(y); }

// Squares in double, because a component such as 1e30 would overflow when squared as a float.
float KS_VECTOR2::Length() const { return static_cast<float>(std::sqrt(double(x) * x + double(y) * y)); }

bool KS_VECTOR3::Parse(const std::string& text) {
    auto pieces = SplitStringCopy(text, ' ');
    if (pieces.size() < 3) return false;
    x = PieceToFloat(pieces[0]);
    y = PieceToFloat(pieces[1]);
    z = PieceToFloat(pieces[2]);
    return true;
}

std::string KS_VECTOR3::ToString() const {
    return FloatToString(x) + " " + FloatToString(y) + " " + FloatToString(z);
}

bool KS_POINT::Parse(const std::string& text) {
    auto pieces = SplitStringCopy(text, ' ');
    if (pieces.size() < 2) return false;
    x = PieceToInt(pieces[0]);
    y = PieceToInt(pieces[1]);
    return true;
}

std::string KS_POINT::ToString() const { return IntToString(x) + " " + IntToString(y); }

// Writes the form SplitPoints reads, for example "1 2|3 4"; an empty list gives an empty text.
std::string PointsToString(const std::vector<KS_POINT>& points) {
    std::string out;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i) out += '|';
        out += points[i].ToString();
    }
    return out;
}

// ---- colours ----------------------------------------------------------------

uint32_t KS_COLORf::ToARGB() const {
    // Each byte is widened to uint32_t before its shift; left as an int, a channel of 128 or more
    // shifted by 24 would run into the sign bit.
    return (uint32_t(ClampChannel(a)) << 24) | (uint32_t(ClampChannel(r)) << 16) |
           (uint32_t(ClampChannel(g)) << 8) | uint32_t(ClampChannel(b));
}

KS_COLORf KS_COLORf::FromARGB(uint32_t argb) {
    return KS_COLORf(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     ((argb >> 24) & 0xFF) / 255.0f);
}

bool KS_COLOR::Parse(const std::string& text) {
    auto pieces = SplitStringCopy(text, ' ');
    if (pieces.size() < 4) return false;
    alpha = static_cast<uint8_t>(PieceToInt(pieces[0]));
    red = static_cast<uint8_t>(PieceToInt(pieces[1]));
    green = static_cast<uint8_t>(PieceToInt(pieces[2]));
    blue = static_cast<uint8_t>(PieceToInt(pieces[3]));
    return true;
}

// Digits fill from the low end, so the six-digit text "ff0000" gives red 255 with alpha 0; an
// opaque colour needs its alpha digits written.
void KS_COLOR::ParseHex(const std::string& text) {
    // Unsigned base-16 conversion: leading blanks skipped, stops at the first
    // non-hex character; values beyond 32 bits saturate.
    unsigned long long v = std::strtoull(text.c_str(), nullptr, 16);
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    SetARGB(static_cast<uint32_t>(v));
}

uint32_t KS_COLOR::ToARGB() const {
    return (uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
}

void KS_COLOR::SetARGB(uint32_t argb) {
    alpha = uint8_t(argb >> 24);
    red = uint8_t(argb >> 16);
    green = uint8_t(argb >> 8);
    blue = uint8_t(argb);
}

std::string KS_COLOR::ToString() const {
    return IntToString(alpha) + " " + IntToString(red) + " " + IntToString(green) + " " + IntToString(blue);
}

// ---- matrix -------------------------------------------------------------------

void KS_MATRIX::SetIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void KS_MATRIX::Multiply(KS_MATRIX& out, const KS_MATRIX& other) const {
    // The product is built in a local matrix because out may be this very matrix, as it is in
    // Rotate and ApplyTransform; writing straight into it would spoil cells still to be read.
    KS_MATRIX result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += other.m[r][k] * m[k][c];
            result.m[r][c] = sum;
        }
    out = result;
}

// Each rotation goes on the left, so with row vectors a local point is turned about z first, then
// y, then x. A positive z angle turns +x towards +y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
void KS_MATRIX::Rotate(float ax, float ay, float az) {
    const float angles[3] = {ax, ay, az};
    for (int axis = 0; axis < 3; ++axis) {
        const float a = angles[axis];
        if (a == 0.0f) continue;
        const float c = static_cast<float>(std::cos(double(a)));
        const float s = static_cast<float>(std::sin(double(a)));
        KS_MATRIX r;
        if (axis == 0) {
            r.m[1][1] = c; r.m[2][2] = c; r.m[1][2] = s; r.m[2][1] = -s;
        } else if (axis == 1) {
            r.m[0][0] = c; r.m[2][2] = c; r.m[0][2] = -s; r.m[2][0] = s;
        } else {
            r.m[0][0] = c; r.m[1][1] = c; r.m[0][1] = s; r.m[1][0] = -s;
        }
        Multiply(*this, r);
    }
}

KS_MATRIX KS_MATRIX::Translation(float x, float y, float z) {
    KS_MATRIX t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return t;
}

KS_MATRIX KS_MATRIX::Scaling(float x, float y, float z) {
    KS_MATRIX s;
    s.m[0][0] = x;
    s.m[1][1] = y;
    s.m[2][2] = z;
    return s;
}

// With pivot (10, 0), scale 2, a quarter turn about z and position (100, 50) on an identity
// matrix, the local point (15, 0) goes to (5, 0), (10, 0), (0, 10) and ends at (100, 60). The
// pivot's z is not used.
void KS_MATRIX::ApplyTransform(const KS_TRANSFORM3& t) {
    // Premultiplying in this order leaves the last one applied first to a
    // local point: -pivot, scale, rotation, position, then the old matrix.
    Multiply(*this, Translation(t.position.x, t.position.y, t.position.z));
    Rotate(t.rotation.x, t.rotation.y, t.rotation.z);
    Multiply(*this, Scaling(t.scale.x, t.scale.y, t.scale.z));
    Multiply(*this, Translation(-t.pivot.x, -t.pivot.y, 0.0f));
}

// Drops w without dividing by it, which suits matrices whose last column is 0, 0, 0, 1; a point
// through a perspective projection needs ProjectPoint.
KS_VECTOR3 KS_MATRIX::TransformPoint(const KS_VECTOR3& p) const {
    return KS_VECTOR3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                      p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                      p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

void KS_MATRIX::ProjectPoint(float x, float y, float z, float out[4]) const {
    for (int c = 0; c < 4; ++c) out[c] = x * m[0][c] + y * m[1][c] + z * m[2][c] + m[3][c];
}

// ---- transform ------------------------------------------------------------------

bool KS_TRANSFORM3::ParseText(const char* text) { return ParseString(text ? std::string(text) : std::string()); }

bool KS_TRANSFORM3::ParseString(const std::string& text) {
    auto p = SplitStringCopy(text, ' ');
    if (p.size() < 12) return false;
    // The text gives position before pivot, unlike the order in which the struct declares them.
    position = KS_VECTOR3(PieceToFloat(p[0]), PieceToFloat(p[1]), PieceToFloat(p[2]));
    pivot = KS_VECTOR3(PieceToFloat(p[3]), PieceToFloat(p[4]), PieceToFloat(p[5]));
    rotation = KS_VECTOR3(PieceToFloat(p[6]), PieceToFloat(p[7]), PieceToFloat(p[8]));
    scale = KS_VECTOR3(PieceToFloat(p[9]), PieceToFloat(p[10]), PieceToFloat(p[11]));
    return true;
}

void KS_TRANSFORM3::CopyFrom(const KS_TRANSFORM3& other) {
    pivot = other.pivot;
    rotation = other.rotation;
    scale = other.scale;
    position = other.position;
    parent = other.parent;
}

// The parent chain must end in null, since a loop in it would recurse without end. The result
// still carries this transform's parent pointer although the parents are already folded in, so
// composing it again would apply them twice.
KS_TRANSFORM3& KS_TRANSFORM3::ComposeWithParents(KS_TRANSFORM3& out) const {
    const KS_TRANSFORM3* parentPtr = parent;
    out = *this;
    if (parentPtr) {
        KS_TRANSFORM3 parentWorld;
        parentPtr->ComposeWithParents(parentWorld);
        out.CombineWithParent(parentWorld);
    }
    return out;
}

// Expects a parent that is already composed with its own parents. The child's position is scaled,
// shifted and then turned about the parent's position, in that order: child (10, 0) under a parent
// at (100, 50) with scale 2 and a quarter turn goes to (20, 0), (120, 50) and then (100, 70). The
// parent's pivot plays no part, and position.z stays the child's own.
void KS_TRANSFORM3::CombineWithParent(const KS_TRANSFORM3& pw) {
    scale.x *= pw.scale.x;
    scale.y *= pw.scale.y;
    scale.z *= pw.scale.z;
    position.x *= pw.scale.x;
    position.y *= pw.scale.y;
    position.x += pw.position.x;
    position.y += pw.position.y;
    if (pw.rotation.z != 0.0f) {
        const float c = static_cast<float>(std::cos(double(pw.rotation.z)));
        const float s = static_cast<float>(std::sin(double(pw.rotation.z)));
        // Both offsets are taken before position.x is overwritten, because the new y needs the old
        // x.
        const float dx = position.x - pw.position.x;
        const float dy = position.y - pw.position.y;
        position.x = pw.position.x + dx * c - dy * s;
        position.y = pw.position.y + dy * c + dx * s;
    }
    rotation.x += pw.rotation.x;
    rotation.y += pw.rotation.y;
    rotation.z += pw.rotation.z;
}

void KS_TRANSFORM3::WorldToLocal(float& x, float& y) const {
    float wx = position.x;
    float wy = position.y;
    float angle = rotation.z;
    if (parent) {
        KS_TRANSFORM3 pw;
        parent->ComposeWithParents(pw);
        KS_TRANSFORM3 self = *this;
        self.parent = nullptr;
        self.CombineWithParent(pw);
        wx = self.position.x;
        wy = self.position.y;
        angle = pw.rotation.z + rotation.z;
    }
    // Turns the point back about the world position by the negative angle. With position (100,
    // 50), pivot (10, 10) and a quarter turn, the point (100, 70) becomes (120, 50), and the shift
    // below makes it (30, 10).
    if (angle != 0.0f) {
        const double c = std::cos(-double(angle));
        const double s = std::sin(-double(angle));
        const double dx = double(x) - wx;
        const double dy = double(y) - wy;
        x = static_cast<float>(wx + dx * c - dy * s);
        y = static_cast<float>(wy + dy * c + dx * s);
    }
    x = x - wx + pivot.x;
    y = y - wy + pivot.y;
}

// ---- curves and angles -------------------------------------------------------------

KS_VECTOR3 EvalCubicBezier(const KS_VECTOR3& p0, const KS_VECTOR3& p1, const KS_VECTOR3& p2,
                           const KS_VECTOR3& p3, float t) {
    if (t == 0.0f) return p0;
    if (t == 1.0f) return p3;
    const float u = 1.0f - t;
    // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125. A t outside
    // 0..1 is not clamped and runs on past the end points.
    const float a = u * u * u;
    const float b = 3.0f * t * u * u;
    const float c = 3.0f * t * t * u;
    const float d = t * t * t;
    return KS_VECTOR3(a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y,
                      a * p0.z + b * p1.z + c * p2.z + d * p3.z);
}

float AngleBetween(const KS_VECTOR2& a, const KS_VECTOR2& b) {
    const double twoPi = 6.283185307179586;
    const double lengths = double(a.Length()) * double(b.Length());
    // Written as a negated test so that a NaN length also takes this exit.
    if (!(lengths > 0.0)) return static_cast<float>(twoPi);
    double cosine = (double(a.x) * b.x + double(a.y) * b.y) / lengths;
    // Rounding can push the cosine just past +-1, where arccos gives NaN.
    if (cosine > 1.0) cosine = 1.0;
    if (cosine < -1.0) cosine = -1.0;
    const double r = std::acos(cosine);
    double result;
    // arccos gives only 0..pi, so the sign of the cross product picks the side: from (1, 0) to (0,
    // 1) is pi/2, to (0, -1) is 3*pi/2. Equal directions have a cross product of 0 and so give
    // 2*pi, not 0.
    if (double(b.y) * a.x - double(b.x) * a.y > 0.0)
        result = r;
    else
        result = (3.141592653589793 - r) + 3.141592653589793;
    return static_cast<float>(result);
}

}  // namespace KEL
