#include "engine/gui/ProgressBar.h"

#include <cmath>

#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/gui/WidgetTextures.h"

namespace KEL {

KC_GUI_PROGRESS_BAR::KC_GUI_PROGRESS_BAR() : KC_BASEPROGRESS(-1) {
    kind = static_cast<int32_t>(KCGuiKind::ProgressBar);
    background.SetTransform(transform);
    fill.SetTransform(transform);
}

KC_GUI_PROGRESS_BAR::~KC_GUI_PROGRESS_BAR() { ReleaseResources(); }

bool KC_GUI_PROGRESS_BAR::ReadXml(const pugi::xml_node& node) {
    const pugi::xml_attribute id = node.attribute("ID");
    if (!id) return false;
    event.id = StringToInt(id.value());
    background.LoadXml(node);
    fill.LoadXml(node);
    return true;
}

void KC_GUI_PROGRESS_BAR::LoadResources() {
    background.LoadResources();
    fill.LoadResources();
    if (width == -1.0f) {
        width = static_cast<float>(static_cast<int>(background.mesh.Width()) / 2);
        height = background.mesh.Height();
    }
    background.SetSize(width, height);
    background.mesh.SetQuadTexels(0.0f, 0.0f, 0.5f, 1.0f);
    ApplyValue();
    SetAlpha(alpha);
}

void KC_GUI_PROGRESS_BAR::ApplyValue() {
    // A fraction outside 0..1 (or NaN) would show texels of the empty half
    // or past the texture's edge.
    const float v = std::isnan(value) ? 0.0f : std::fmin(1.0f, std::fmax(0.0f, value));
    fill.SetSize(v * width, height);
    fill.mesh.SetQuadTexels(0.5f, 0.0f, 0.5f + 0.5f * v, 1.0f);
    // The shared transform's pivot stays the bar's centre, so the fill
    // starts at the bar's left edge and grows to the right.
    fill.SetHotSpot(width / 2, 0.0f, 3);
}

void KC_GUI_PROGRESS_BAR::Draw() {
    background.Draw();
    fill.Draw();
}

void KC_GUI_PROGRESS_BAR::ReleaseResources() {
    background.ReleaseResources();
    fill.ReleaseResources();
}

void KC_GUI_PROGRESS_BAR::SetAlpha(float a) {
    SetMeshOpacity(&background.mesh, a);
    SetMeshOpacity(&fill.mesh, a);
}

KC_GUI_OBJECT* ReadWidget_PROGRESS_BAR(const pugi::xml_node& node) {
    auto* bar = new KC_GUI_PROGRESS_BAR();
    if (!bar->ReadXml(node)) {
        delete bar;
        return nullptr;
    }
    ApplyCommonWidgetXml(bar, node);
    return bar;
}

}  // namespace KEL
