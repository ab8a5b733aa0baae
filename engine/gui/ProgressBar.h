#pragma once
// KC_GUI_PROGRESS_BAR shows a fraction as the filled part of a bar: one
// texture whose left half is the empty bar and whose right half the full one.
#include <pugixml.hpp>

#include "engine/graphics/Sprite.h"
#include "engine/gui/GuiObject.h"

namespace KEL {

class KC_BASEPROGRESS : public KC_GUI_OBJECT {
public:
    float value = 0.0f;  // the filled fraction

    explicit KC_BASEPROGRESS(int id) : KC_GUI_OBJECT(id) {}
    // Shows the value; the owner writes it first.
    virtual void ApplyValue() = 0;
};

class KC_GUI_PROGRESS_BAR : public KC_BASEPROGRESS {
public:
    float width = -1.0f;   // half the texture's width once loaded
    float height = -1.0f;
    G_SPRITE background;   // both on the widget's transform
    G_SPRITE fill;

    KC_GUI_PROGRESS_BAR();
    ~KC_GUI_PROGRESS_BAR() override;

    // The ID and both sprites from the element; false without an ID.
    bool ReadXml(const pugi::xml_node& node);

    void Draw() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;
    void ApplyValue() override;
};

}  // namespace KEL
