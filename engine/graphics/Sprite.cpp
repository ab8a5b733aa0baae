/*
 * Draws textured quads with an anchor point, and builds nine-part frames from them. A sprite
 * starts on the default texture with a transform of its own; LoadXml only records the texture
 * name, and LoadResources takes the reference and, for an unset size, adopts the texture's pixels.
 * The anchor becomes the transform's pivot and depends on the quad's size, so each change of size
 * or texture applies it again. A frame hangs its nine sprites under one transform and places them
 * by pivots alone, which Layout computes once the textures are loaded.
 */
#include "engine/graphics/Sprite.h"

#include <cmath>

#include "engine/core/TextUtils.h"
#include "engine/graphics/GraphicsBridge.h"

namespace KEL {

namespace {

constexpr uint32_t kSpriteStateClear = 0x250c0u;

std::string ChildText(const pugi::xml_node& node, const char* name) {
    return node.child(name).text().as_string();
}

}  // namespace

G_SPRITE::G_SPRITE() {
    // A new mesh has render state 0, so the result here is exactly kQuadStateSet.
    mesh.renderState = (mesh.renderState & ~kSpriteStateClear) | kQuadStateSet;
    mesh.transform = new KS_TRANSFORM3();
    ownsTransform = true;
    SetTexture(GfxDefaultTexture());
}

G_SPRITE::G_SPRITE(const std::string& name) : G_SPRITE() { textureName = name; }

G_SPRITE::G_SPRITE(const pugi::xml_node& node) : G_SPRITE() { G_SPRITE::LoadXml(node); }

G_SPRITE::G_SPRITE(const G_SPRITE& other) { CopyFrom(other); }

G_SPRITE::~G_SPRITE() {
    // The release comes first because its SetTexture applies the anchor to the transform, which
    // FreeOwned deletes.
    G_SPRITE::ReleaseResources();
    FreeOwned();
}

void G_SPRITE::FreeOwned() {
    if (ownsTransform) delete mesh.transform;
    mesh.transform = nullptr;
    ownsTransform = false;
}

// Expects a target that owns nothing: the transform pointer is overwritten without being freed, so
// Assign calls FreeOwned beforehand.
void G_SPRITE::CopyFrom(const G_SPRITE& other) {
    // The vertices come along, so colour and texel rectangle survive a copy.
    mesh = other.mesh;
    // Written directly, not through SetTexture: the mesh still points at the source's transform
    // here, and applying the anchor could change the source's pivot.
    mesh.texture = GfxDefaultTexture();
    textureName = other.textureName;
    width = other.width;
    height = other.height;
    hotSpot = other.hotSpot;
    m_texture.Reset();
    if (other.ownsTransform && other.mesh.transform) {
        mesh.transform = new KS_TRANSFORM3(*other.mesh.transform);
        ownsTransform = true;
    } else {
        mesh.transform = other.mesh.transform;
        ownsTransform = false;
    }
    if (mesh.vertexCount < 4) SetTexture(GfxDefaultTexture());
    // The copy takes a reference of its own; it never shares the source's.
    if (other.m_texture) G_SPRITE::LoadResources();
}

void G_SPRITE::Assign(const G_SPRITE& other) {
    // Without this check, FreeOwned would delete the transform that is about to be copied.
    if (this == &other) return;
    G_SPRITE::ReleaseResources();
    FreeOwned();
    mesh.FreeVertices();
    CopyFrom(other);
}

void G_SPRITE::SetTransform(KS_TRANSFORM3* xform) {
    // Setting the current transform again must do nothing, or FreeOwned could delete the very
    // object being set. Any other given transform is borrowed; null creates a new one that the
    // sprite owns.
    if (xform && xform == mesh.transform) return;
    FreeOwned();
    if (xform) {
        mesh.transform = xform;
    } else {
        mesh.transform = new KS_TRANSFORM3();
        ownsTransform = true;
    }
}

void G_SPRITE::SetTexture(KCTexture* tex) {
    // The quad is built only once, so later texture changes keep its colour and texel rectangle.
    if (mesh.vertexCount < 4) {
        mesh.CreateVertices();
        mesh.SetQuadSize(width, height);
        mesh.SetColor(0xFFFFFFFFu);
        mesh.SetQuadTexels(0.0f, 0.0f, 1.0f, 1.0f);
    }
    mesh.SetTexture(tex);
    // A size of -1 in either direction takes both from the texture: 100 x -1 with a 64 x 32
    // texture becomes 64 x 32. The default texture never sets the size, so the real one still can.
    if (tex && tex != GfxDefaultTexture() && (width == -1.0f || height == -1.0f)) {
        width = static_cast<float>(GfxTextureWidth(tex));
        height = static_cast<float>(GfxTextureHeight(tex));
        mesh.SetQuadSize(width, height);
    }
    ApplyHotSpot();
}

void G_SPRITE::ApplyHotSpot() {
    // A code outside 0 to 8 leaves the pivot as it is, although the mesh itself would take it as
    // the centre.
    if (hotSpot >= 0 && hotSpot <= 8) mesh.SetHotSpot(0.0f, 0.0f, hotSpot);
}

// Neither the offset nor the code is stored here. With hotSpot in 0 to 8, the next SetSize or
// SetTexture returns the pivot to that anchor without an offset.
void G_SPRITE::SetHotSpot(float offsetX, float offsetY, int code) { mesh.SetHotSpot(offsetX, offsetY, code); }

void G_SPRITE::SetSize(float w, float h) {
    width = w;
    height = h;
    mesh.SetQuadSize(w, h);
    ApplyHotSpot();
}

void G_SPRITE::LoadResources() {
    if (m_texture || textureName.empty()) return;
    m_texture = GfxHoldTexture(textureName);
    if (!m_texture) return;  // unknown name or undecodable image: keep the default texture
    SetTexture(m_texture.get());
}

void G_SPRITE::ReleaseResources() {
    if (!m_texture) return;
    m_texture.Reset();
    SetTexture(GfxDefaultTexture());
}

void G_SPRITE::SetTextureName(const std::string& name) {
    // With a texture held, the new one is fetched at once; otherwise only the name changes. A size
    // taken from the old texture stays, since it is no longer -1.
    if (m_texture) {
        G_SPRITE::ReleaseResources();
        textureName = name;
        G_SPRITE::LoadResources();
    } else {
        textureName = name;
    }
}

void G_SPRITE::Draw() {
    // A sprite made before the renderer existed has no default texture yet;
    // it must not draw as an untextured (white) quad.
    if (!m_texture && !mesh.texture) SetTexture(GfxDefaultTexture());
    mesh.Draw();
}

void G_SPRITE::TileTexel() {
    const int tw = GfxTextureWidth(mesh.texture);
    const int th = GfxTextureHeight(mesh.texture);
    if (tw <= 0 || th <= 0) return;
    const float w = std::trunc(width);  // whole pixels, without an integer overflow
    const float h = std::trunc(height);
    // Coordinates above 1 count repeats: a width of 100.7 over a 32-pixel texture gives 100 / 32 =
    // 3.125.
    mesh.SetQuadTexels(0.0f, 0.0f, w / tw, h / th);
}

bool G_SPRITE::HitTestPoint(float x, float y) const {
    if (!mesh.transform) return false;
    KS_TRANSFORM3 world;
    mesh.transform->ComposeWithParents(world);
    // The box ignores rotation and scale, and its edges count as hits. Position 100, pivot 32 and
    // width 64 cover 68 to 132.
    const float left = world.position.x - mesh.transform->pivot.x;
    const float top = world.position.y - mesh.transform->pivot.y;
    return x >= left && x <= left + width && y >= top && y <= top + height;
}

bool G_SPRITE::HitTest() const {
    float x = 0.0f, y = 0.0f;
    if (!GfxPointer(x, y)) return false;
    return HitTestPoint(x, y);
}

bool G_SPRITE::LoadXml(const pugi::xml_node& node) {
    if (!node) return false;
    // FILE wins over TEXTURE, and with neither the name becomes empty. A texture already held
    // stays until ReleaseResources.
    if (pugi::xml_node file = node.child("FILE"))
        textureName = file.text().as_string();
    else
        textureName = node.attribute("TEXTURE").as_string();

    if (pugi::xml_node hs = node.child("HOT_SPOT")) {
        hotSpot = ParseHotSpot(hs.text().as_string());
        ApplyHotSpot();
    }
    if (node.child("POS")) {
        KS_VECTOR2 pos;
        if (pos.Parse(ChildText(node, "POS")) && mesh.transform)
            mesh.transform->position = KS_VECTOR3(pos.x, pos.y, 0.0f);
    }
    // Read after POS, so a position given in TRANSFORM has the last word.
    if (node.child("TRANSFORM") && mesh.transform) mesh.transform->ParseString(ChildText(node, "TRANSFORM"));
    if (node.child("SIZE")) {
        KS_VECTOR2 size;
        if (size.Parse(ChildText(node, "SIZE"))) SetSize(size.x, size.y);
    }
    if (node.child("COLOR")) {
        KS_COLOR color;
        if (color.Parse(ChildText(node, "COLOR"))) mesh.SetColor(color.ToARGB());
    }
    if (node.child("TEXEL")) {
        auto pieces = SplitStringCopy(ChildText(node, "TEXEL"), ' ');
        if (pieces.size() >= 4) {
            mesh.SetQuadTexels(StringToFloat(pieces[0]), StringToFloat(pieces[1]), StringToFloat(pieces[2]),
                               StringToFloat(pieces[3]));
        }
    }
    return true;
}

}  // namespace KEL

using namespace KEL;

// ---- KCSpriteHolder -----------------------------------------------------------

KCSpriteHolder::~KCSpriteHolder() { delete m_sprite; }

// If the document cannot be had, an existing sprite stays as it was. A new sprite only gets its
// name here; its texture waits for LoadResources.
bool KCSpriteHolder::Load(const std::string& resourceName) {
    KCDocumentRef doc = GfxHoldDocument(resourceName);
    if (!doc) return false;
    const std::string name = doc->document_element().child("file").text().as_string();
    if (!m_sprite)
        m_sprite = new G_SPRITE(name);
    else
        m_sprite->SetTextureName(name);
    m_sprite->hotSpot = 0;  // HS_UL
    m_sprite->ApplyHotSpot();
    return true;
}

// ---- KCNineSlice ----------------------------------------------------------------

KCNineSlice::KCNineSlice() { AttachTransform(); }

void KCNineSlice::AttachTransform() {
    // The parent pointer leads into this very object, so each frame needs its own call.
    for (G_SPRITE& part : parts)
        if (part.Transform()) part.Transform()->parent = &transform;
    auto address = [this](Part p, uint32_t bits) {
        uint32_t& state = parts[p].mesh.renderState;
        state = (state & ~kStateAddressMask) | bits;
    };
    // Upper and lower edges repeat along U, left and right along V, the middle along both; the
    // corners keep their state.
    address(UP, kStateWrapU);
    address(DN, kStateWrapU);
    address(LT, kStateWrapV);
    address(RT, kStateWrapV);
    address(MID, kStateWrapU | kStateWrapV);
}

bool KCNineSlice::LoadXml(const pugi::xml_node& node) {
    if (!node) return false;
    // Indexed together with parts, so the order must match the Part enum.
    static const char* const kNames[PART_COUNT] = {"ul", "up", "ur", "rt", "dr", "dn", "dl", "lt", "mid"};
    for (int i = 0; i < PART_COUNT; ++i) {
        const std::string name = node.attribute(kNames[i]).as_string();
        if (!name.empty()) parts[i].SetTextureName(name);
    }
    return true;
}

void KCNineSlice::LoadResources() {
    // Must run first: the border is measured from parts that hold a texture.
    for (G_SPRITE& part : parts) part.LoadResources();
    auto pick = [this](Part a, Part b, bool useWidth) {
        if (parts[a].HasTexture()) return useWidth ? parts[a].width : parts[a].height;
        if (parts[b].HasTexture()) return useWidth ? parts[b].width : parts[b].height;
        return 0.0f;
    };
    // Left column plus right column; upper row plus lower row (taking the
    // upper corners twice would make a frame whose lower corners are taller
    // than its upper ones outgrow its height).
    borderWidth = pick(UL, DL, true) + pick(UR, DR, true);
    borderHeight = pick(UL, UR, false) + pick(DL, DR, false);
    // No size given (-1, or the 0 of a new frame), in either direction: the
    // frame is just its border; a smaller inner area than nothing would be
    // drawn as mirrored quads.
    if (width == -1.0f || width == 0.0f) width = borderWidth;
    if (height == -1.0f || height == 0.0f) height = borderHeight;
    Layout();
}

void KCNineSlice::ReleaseResources() {
    for (G_SPRITE& part : parts) part.ReleaseResources();
}

void KCNineSlice::Layout() {
    const float iw = width - borderWidth;
    const float ih = height - borderHeight;
    // Sizes come before the anchors, because SetSize applies the plain anchor again and would wipe
    // out the offsets set below.
    parts[MID].SetSize(iw, ih);
    parts[UP].SetSize(iw, parts[UP].height);
    parts[DN].SetSize(iw, parts[DN].height);
    parts[LT].SetSize(parts[LT].width, ih);
    parts[RT].SetSize(parts[RT].width, ih);

    auto first = [this](Part a, Part b, Part c, bool useWidth) {
        for (Part p : {a, b, c})
            if (parts[p].HasTexture()) return useWidth ? parts[p].width : parts[p].height;
        return 0.0f;
    };
    // Inner size as drawn, or 0 when none of the three parts has a texture, which makes the
    // corners meet at the origin.
    const float L = first(MID, UP, DN, true);
    const float N = first(MID, LT, RT, false);

    struct Place {
        Part part;
        int anchor;
        float x, y;
    };
    // Each entry names the part's own anchor and an offset from it to the frame's origin, the
    // centre of the middle part. With width 200 and border 32, L is 168: UL's pivot lies 84 to the
    // right of its lower-right corner, so UL ends at x = -84, where the middle begins.
    const Place places[PART_COUNT] = {
        {MID, 4, 0.0f, 0.0f},          {UL, 8, L / 2, N / 2},   {UP, 7, 0.0f, N / 2},
        {UR, 6, -L / 2, N / 2},        {LT, 5, L / 2, 0.0f},    {RT, 3, -L / 2, 0.0f},
        {DL, 2, L / 2, -N / 2},        {DN, 1, 0.0f, -N / 2},   {DR, 0, -L / 2, -N / 2},
    };
    for (const Place& p : places) {
        parts[p.part].hotSpot = p.anchor;
        parts[p.part].SetHotSpot(p.x, p.y, p.anchor);
    }
}

void KCNineSlice::Draw() {
    // Parts without a texture of their own are left out, so the default texture never shows in a
    // frame.
    for (G_SPRITE& part : parts)
        if (part.HasTexture()) part.Draw();
}
