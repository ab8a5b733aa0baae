/*
 * Shows one animated sprite as a widget by passing the widget steps on to a G_ANIMATION that
 * shares the widget's transform. The element is parsed in the constructor, OnUpdate advances the
 * frames, and Draw and the size getters use the animation's current state. The image reports no
 * event of its own making.
 */
#include "engine/gui/Image.h"

#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"

namespace KEL {

KC_GUI_IMAGE::KC_GUI_IMAGE(const pugi::xml_node& node)
    : KC_GUI_OBJECT(StringToInt(node.attribute("ID").value())), animation(std::make_unique<G_ANIMATION>()) {
    kind = static_cast<int32_t>(KCGuiKind::Image);
    // The animation places itself by the widget's transform, so the sprite's
    // POS and TRANSFORM land on the widget.
    animation->SetTransform(transform);
    // Must come before the HOT_SPOT step, so that an explicit anchor on the element is the one
    // that stays.
    animation->LoadXml(node);
    if (pugi::xml_attribute hs = node.attribute("HOT_SPOT")) {
        animation->hotSpot = ParseHotSpot(hs.value());
        animation->SetHotSpot(0.0f, 0.0f, animation->hotSpot);
    }
}

KC_GUI_IMAGE::~KC_GUI_IMAGE() {
    if (animation) animation->ReleaseResources();
}

void KC_GUI_IMAGE::SetTexture(const std::string& name) {
    if (animation) animation->SetTextureName(name);
}

KCGuiEvent* KC_GUI_IMAGE::OnUpdate() {
    if (animation) animation->Advance();
    return nullptr;
}

// Tests visible itself, so a hidden image stays undrawn even when Draw is called directly and not
// through DrawTree.
void KC_GUI_IMAGE::Draw() {
    if (animation && visible) animation->Draw();
}

// No hit test here: both pointer steps only pass on a type already set in event, and leave it set.
KCGuiEvent* KC_GUI_IMAGE::OnPointerUp() { return event.type != 0 ? &event : nullptr; }
KCGuiEvent* KC_GUI_IMAGE::OnPointerDown() { return event.type != 0 ? &event : nullptr; }

float KC_GUI_IMAGE::GetWidth() { return animation ? animation->mesh.Width() : 0.0f; }
float KC_GUI_IMAGE::GetHeight() { return animation ? animation->mesh.Height() : 0.0f; }

// The key is the texture's address, so swapping the texture can change it; depth lists grouped
// earlier keep their order until they are rebuilt.
std::uintptr_t KC_GUI_IMAGE::GetBatchKey() {
    return animation ? reinterpret_cast<std::uintptr_t>(animation->Texture()) : 0;
}

void KC_GUI_IMAGE::LoadResources() {
    if (!animation) return;
    animation->LoadResources();
    // Brings the mesh to the last opacity given, which may have been set before loading.
    SetAlpha(alpha);
}

void KC_GUI_IMAGE::ReleaseResources() {
    if (animation) animation->ReleaseResources();
}

void KC_GUI_IMAGE::SetAlpha(float a) {
    if (animation) SetMeshOpacity(&animation->mesh, a);
}

KC_GUI_OBJECT* ReadWidget_IMAGE(const pugi::xml_node& node) {
    if (!node.attribute("ID")) return nullptr;
    auto* image = new KC_GUI_IMAGE(node);
    ApplyCommonWidgetXml(image, node);
    return image;
}

}  // namespace KEL
