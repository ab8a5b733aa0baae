// The tool switch and the reset-selection button.
#include "engine/core/Callback.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "engine/tasks/Tweens.h"
#include "game/gameplay/Controls.h"
#include "game/gameplay/EventIds.h"

namespace {

constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;

}  // namespace

// ---- tool switch -----------------------------------------------------------------

gcControl_CheckMode::gcControl_CheckMode(const gcControlServices& services) : gcControl_Base("check_mode", services) {}

gcControl_CheckMode::~gcControl_CheckMode() = default;

bool gcControl_CheckMode::Load() {
    // A second call answers false and keeps the tree, so the check box pointer into it stays
    // valid.
    if (m_loaded) return false;
    ReadFile("check_mode", [this](const pugi::xml_node& root) {
        m_tree.Load(root);
        if (m_services.strings) KEL::LocalizeWidgetTree(m_tree.root.get(), *m_services.strings);
        // The switch is the widget with id 0. When it is missing or of another type the pointer is
        // null, and SetTool then does nothing.
        m_checkBox = dynamic_cast<KEL::KC_GUI_CHECKBOX_INTERFACE*>(m_tree.root->FindById(0));
        return true;
    });
    m_loaded = true;
    return true;
}

void gcControl_CheckMode::Render() { m_tree.Draw(); }

int32_t gcControl_CheckMode::Update() {
    m_tree.lastEvent = m_tree.root->DispatchUpdate();
    return 0;
}

// Only an event of widget 0, the check box, counts as a tool change; events of other widgets leave
// the pointer event untaken.
int32_t gcControl_CheckMode::Answer(KEL::KCGuiEvent* event) {
    if (!event || event->id != 0) return 0;
    Notify(gcControlAction::ToolChanged);
    return KEL::kResultStop;
}

int32_t gcControl_CheckMode::OnPointerDown(int32_t button) {
    // Only the left button works the switch: the right one, the middle one
    // and keys pressed meanwhile belong to the board.
    if (m_blocked || button != kLeftButton) return 0;
    m_tree.lastEvent = m_tree.root->DispatchPointerDown();
    return Answer(m_tree.lastEvent);
}

int32_t gcControl_CheckMode::OnPointerUp(int32_t button) {
    // A box that changes on its release (the five-frame check box) needs
    // the release of the press it took.
    if (m_blocked || button != kLeftButton) return 0;
    KEL::KCGuiEvent* event = m_tree.root->DispatchPointerUp();
    if (!event || event->type != int32_t(KEL::KCGuiEventType::Click)) return 0;
    m_tree.lastEvent = event;
    return Answer(event);
}

void gcControl_CheckMode::LoadResources() {
    if (m_widgetResources) return;
    m_tree.LoadResources();
    m_widgetResources = true;
}

void gcControl_CheckMode::ReleaseResources() {
    m_tree.ReleaseResources();
    m_widgetResources = false;
}

void gcControl_CheckMode::OnCommand(const std::deque<std::string>& parts) {
    // "check_mode::tool::true" switches to filling with the animation; "tool" without a value ends
    // here and changes nothing.
    if (parts.size() >= 2 && parts[0] == Name() && parts[1] == "tool") {
        if (parts.size() >= 3) SetTool(StringToBool(parts[2]), false);
        return;
    }
    gcControl_Base::OnCommand(parts);
}

// A sliding switch ignores a new state while its knob moves; the tool
// command and a level start must not be lost, so the slide ends first.
void gcControl_CheckMode::SettleSwitch() {
    auto* knobSwitch = dynamic_cast<KEL::KC_GUI_CHECKBOX_IOS*>(m_checkBox);
    if (!knobSwitch || knobSwitch->idle) return;
    // The slide's tasks go first so that none moves the knob again. The knob is then put at the
    // rest place of the current state, and idle is set so that the SetChecked that follows is not
    // ignored.
    knobSwitch->tasks.Clear();
    if (knobSwitch->knob) {
        const KEL::KS_VECTOR3& rest = knobSwitch->checked ? knobSwitch->onPosition : knobSwitch->offPosition;
        knobSwitch->knob->transform->position.x = rest.x;
        knobSwitch->knob->transform->position.y = rest.y;
    }
    knobSwitch->idle = true;
}

// Delegates are told even when the state was already the wanted one, so they must cope with
// repeated notices.
void gcControl_CheckMode::SetTool(bool checked, bool instant) {
    if (!m_checkBox) return;
    SettleSwitch();
    m_checkBox->SetChecked(checked, instant);
    Notify(gcControlAction::ToolChanged);
}

bool gcControl_CheckMode::IsFillChecked() const { return m_checkBox ? m_checkBox->IsChecked() : true; }

// The switch goes back to filling without animation. The notice goes out even without a check box,
// where IsFillChecked answers true.
void gcControl_CheckMode::Reset() {
    if (m_checkBox) {
        SettleSwitch();
        m_checkBox->SetChecked(true, true);
    }
    Notify(gcControlAction::ToolChanged);
}

// ---- reset selection ---------------------------------------------------------------

gcControl_ButtonResetSelection::gcControl_ButtonResetSelection(const gcControlServices& services)
    : gcControl_Base("reset_selection", services) {
    m_sprite.Transform()->parent = &m_transform;
    RegisterHandler<&gcControl_ButtonResetSelection::OnSelectionBegun>(gcEventId::SelectionBegun, this);
}

// Fades point at the sprite's mesh, so they are dropped while it still exists.
gcControl_ButtonResetSelection::~gcControl_ButtonResetSelection() { m_tasks.Clear(); }

bool gcControl_ButtonResetSelection::Load() {
    return ReadFile("reset_selection", [this](const pugi::xml_node& root) {
        LoadBase(root);
        m_time = root.attribute("time") ? StringToFloat(root.attribute("time").value()) : 0.0f;
        // A missing colour attribute keeps the former value, which is opaque white at first.
        if (pugi::xml_attribute a = root.attribute("begin_color")) m_begin.Parse(a.value());
        if (pugi::xml_attribute a = root.attribute("mid_color")) m_mid.Parse(a.value());
        if (pugi::xml_attribute a = root.attribute("end_color")) m_end.Parse(a.value());
        const pugi::xml_node sprite = root.child("sprite");
        // The button counts as present only with a sprite element that loads and names a texture;
        // otherwise drawing, pointer reactions and resource loading are skipped.
        m_hasSprite = sprite && m_sprite.LoadXml(sprite) && !m_sprite.textureName.empty();
        if (KEL::KS_TRANSFORM3* t = m_sprite.Transform()) t->parent = &m_transform;
        return true;
    });
}

void gcControl_ButtonResetSelection::Render() {
    if (!m_hasSprite || !m_visible) return;
    gcControl_Base::Render();
    m_sprite.Draw();
}

int32_t gcControl_ButtonResetSelection::Update() {
    if (m_hasSprite) m_tasks.Tick();
    return 0;
}

bool gcControl_ButtonResetSelection::PointerInside() const { return m_sprite.HitTest(); }

int32_t gcControl_ButtonResetSelection::OnPointerMove() {
    if (m_hasSprite && m_lit && !m_blocked) SetHover(PointerInside());
    return 0;
}

int32_t gcControl_ButtonResetSelection::OnPointerUp(int32_t button) {
    // Releases of the two selecting buttons only; the middle button and
    // keys do nothing here.
    if (!m_hasSprite || m_blocked || (button != kLeftButton && button != kRightButton)) return 0;
    // A release over the dark button only opens the feedback window, unless it is already shown,
    // and answers 0, so it does not count as taken.
    if (!m_lit) {
        gcControlWindows* windows = m_services.windows;
        if (PointerInside() && windows && !windows->IsShown(kFeedbackWindow)) {
            // The bound pair holds the user value first and the function second, while Open takes
            // the function first. CloseFeedback runs once the window has finished showing and
            // starts its hide, so the window goes away by itself.
            const auto close =
                KCBindMember<gcControlWindows::ShownFn, &gcControl_ButtonResetSelection::CloseFeedback>(this);
            windows->Open(kFeedbackWindow, close.second, close.first);
        }
        return 0;
    }
    // The stored hover decides here, not a new hit test; a release while the pointer is elsewhere
    // is left untaken and the button stays lit.
    if (!m_hover) return 0;
    ResetAction();
    return KEL::kResultStop;
}

void gcControl_ButtonResetSelection::CloseFeedback() {
    if (m_services.windows) m_services.windows->HideShown(kFeedbackWindow);
}

void gcControl_ButtonResetSelection::LoadResources() {
    if (!m_hasSprite) return;
    gcControl_Base::LoadResources();
    m_sprite.LoadResources();
    // The sprite starts in the dark colour at once; later colour changes fade through the tasks.
    m_sprite.SetColor(m_begin.ToARGB());
}

void gcControl_ButtonResetSelection::ReleaseResources() {
    if (!m_hasSprite) return;
    gcControl_Base::ReleaseResources();
    m_sprite.ReleaseResources();
}

// "focus" sets the hover even on a dark button, and "reset" acts whether it is lit or not; neither
// looks at the block. Other commands go to the base.
void gcControl_ButtonResetSelection::OnCommand(const std::deque<std::string>& parts) {
    if (parts.size() >= 2 && parts[0] == Name()) {
        if (parts[1] == "focus") {
            if (parts.size() >= 3) SetHover(StringToBool(parts[2]));
            return;
        }
        if (parts[1] == "reset") {
            ResetAction();
            return;
        }
    }
    gcControl_Base::OnCommand(parts);
}

void gcControl_ButtonResetSelection::FadeTo(const KEL::KS_COLOR& color) {
    m_tasks.Add(new KEL::KC_BOT_COLOR(m_time, &m_sprite.mesh, color.ToARGB()));
}

void gcControl_ButtonResetSelection::OnSelectionBegun(gcElement*, GEElement::Type) { Light(); }

void gcControl_ButtonResetSelection::Light() {
    FadeTo(m_mid);
    m_lit = true;
}

void gcControl_ButtonResetSelection::SetHover(bool hover) {
    // Pointer moves repeat the same value; without this return each of them would queue another
    // fade.
    if (hover == m_hover) return;
    FadeTo(hover ? m_end : m_mid);
    m_hover = hover;
}

// The hover is cleared directly, since SetHover would queue a fade to m_mid against the one to
// m_begin.
void gcControl_ButtonResetSelection::ResetAction() {
    Notify(gcControlAction::ResetSelection);
    FadeTo(m_begin);
    m_lit = false;
    m_hover = false;
}
