#pragma once
// G_SPRITE: the data-described textured quad with a hot spot. It names its
// texture, reads its placement from XML and holds one resource reference on
// the texture only while its resources are loaded; otherwise it shows the
// renderer's default texture. KCSpriteHolder owns one sprite named by a small
// XML file (the cursor); KCNineSlice is a stretchable frame of nine sprites.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Values.h"
#include "engine/graphics/Mesh.h"
#include "engine/resources/ResourceRef.h"

class KCTexture;

namespace KEL {

class G_SPRITE {
public:
    KC_MESH mesh;
    std::string textureName;
    float width = -1.0f;   // -1: the texture's width
    float height = -1.0f;  // -1: the texture's height
    int32_t hotSpot = 4;   // HS_MID
    bool ownsTransform = true;

    G_SPRITE();
    explicit G_SPRITE(const std::string& name);
    explicit G_SPRITE(const pugi::xml_node& node);
    G_SPRITE(const G_SPRITE& other);
    G_SPRITE& operator=(const G_SPRITE& other) {
        Assign(other);
        return *this;
    }
    virtual ~G_SPRITE();

    virtual bool LoadXml(const pugi::xml_node& node);
    virtual void LoadResources();
    virtual void ReleaseResources();

    // Releases what this sprite holds and copies the other (a no-op on itself).
    void Assign(const G_SPRITE& other);
    void SetTexture(KCTexture* tex);
    void SetHotSpot(float offsetX, float offsetY, int code);
    // Re-applies the stored hot spot code (when it is an anchor, 0..8).
    void ApplyHotSpot();
    void SetTextureName(const std::string& name);
    // Width and height of the quad; vertices moved and hot spot re-applied.
    void SetSize(float w, float h);
    void SetColor(uint32_t argb) { mesh.SetColor(argb); }
    void Draw();
    void TileTexel();
    // True when the input state's pointer lies in the sprite's rectangle.
    bool HitTest() const;
    // The same test for a given canvas point, borders included.
    bool HitTestPoint(float x, float y) const;

    // True while a loaded texture (with its reference) is shown.
    bool HasTexture() const { return static_cast<bool>(m_texture); }
    KCTexture* Texture() const { return mesh.texture; }
    KS_TRANSFORM3* Transform() const { return mesh.transform; }
    // Borrows a transform (the owned one is freed); null makes a new owned one.
    void SetTransform(KS_TRANSFORM3* xform);

protected:
    void CopyFrom(const G_SPRITE& other);
    void FreeOwned();

private:
    KCTextureRef m_texture;
};

}  // namespace KEL

// One sprite whose texture is named by the child "file" of an XML resource.
class KCSpriteHolder {
public:
    KCSpriteHolder() = default;
    KCSpriteHolder(const KCSpriteHolder&) = delete;
    KCSpriteHolder& operator=(const KCSpriteHolder&) = delete;
    ~KCSpriteHolder();

    bool Load(const std::string& resourceName);
    KEL::G_SPRITE* Sprite() const { return m_sprite; }

private:
    KEL::G_SPRITE* m_sprite = nullptr;
};

// A frame of nine sprites stretched to width x height about its transform's
// position. The owner sets width and height before LoadResources / Layout.
class KCNineSlice {
public:
    enum Part { UL, UP, UR, RT, DR, DN, DL, LT, MID, PART_COUNT };

    KEL::KS_TRANSFORM3 transform;
    KEL::G_SPRITE parts[PART_COUNT];
    float width = 0.0f;
    float height = 0.0f;
    float borderWidth = 0.0f;
    float borderHeight = 0.0f;

    KCNineSlice();
    // The parts point at this object's transform, so a frame is not copied.
    KCNineSlice(const KCNineSlice&) = delete;
    KCNineSlice& operator=(const KCNineSlice&) = delete;

    void AttachTransform();
    bool LoadXml(const pugi::xml_node& node);
    void LoadResources();
    void ReleaseResources();
    void Layout();
    void Draw();
};
