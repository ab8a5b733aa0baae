#pragma once
// KC_GUI_IMAGE: an animated sprite placed by the widget's transform. Images
// answer their texture as batch key, so a depth draws those sharing a
// texture together.
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/graphics/Animation.h"
#include "engine/gui/GuiObject.h"

namespace KEL {

class KC_GUI_IMAGE : public KC_GUI_OBJECT {
public:
    std::unique_ptr<G_ANIMATION> animation;

    // Reads ID, HOT_SPOT and the sprite and animation parts of the element.
    explicit KC_GUI_IMAGE(const pugi::xml_node& node);
    ~KC_GUI_IMAGE() override;

    // Swaps the texture; a loaded image loads the new one at once.
    void SetTexture(const std::string& name);

    KCGuiEvent* OnUpdate() override;
    void Draw() override;
    KCGuiEvent* OnPointerUp() override;
    KCGuiEvent* OnPointerDown() override;
    float GetWidth() override;
    float GetHeight() override;
    std::uintptr_t GetBatchKey() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
};

}  // namespace KEL
