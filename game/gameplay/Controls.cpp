/*
 * Shared behaviour of the in-level controls: background and place from the file, drawing,
 * resources, text commands and notices to delegates. Construction registers the level-start
 * handler and joins the event bus when there is one; from then on a level start resets and
 * unblocks the control. Commands come in split or as one string, and both ways end in OnCommand,
 * which obeys only those that begin with the control's own name. LoadBase belongs before
 * LoadResources, because a background read later is not loaded until the resources have been
 * released once.
 */
#include "game/gameplay/Controls.h"

#include <algorithm>

#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetFactory.h"
#include "game/gameplay/EventIds.h"

namespace {

constexpr float kCanvasWidth = 1024.0f;
constexpr float kCanvasHeight = 768.0f;

}  // namespace

gcControl_Base::gcControl_Base(const std::string& name, const gcControlServices& services)
    : m_services(services), m_name(name) {
    RegisterHandler<&gcControl_Base::OnLevelStarted>(gcEventId::LevelStarted, this);
    if (m_services.bus) m_services.bus->AddListener(this);
}

gcControl_Base::~gcControl_Base() = default;

// Both calls are virtual, so a control's own Reset and SetBlocked run; a block left from the
// former level ends here.
void gcControl_Base::OnLevelStarted() {
    Reset();
    SetBlocked(false);
}

bool gcControl_Base::ReadFile(const std::string& key, const std::function<bool(const pugi::xml_node&)>& read) {
    if (!m_services.readFile) return false;
    return m_services.readFile(key, read);
}

void gcControl_Base::LoadBase(const pugi::xml_node& root) {
    m_background.reset();
    if (pugi::xml_node background = root.child("background")) {
        m_background = std::make_unique<KEL::G_SPRITE>(background);
        if (KEL::KS_TRANSFORM3* t = m_background->Transform()) t->parent = &m_transform;
    }
    if (pugi::xml_node transform = root.child("TRANSFORM")) KEL::LoadTransformAuto(m_transform, transform);
}

void gcControl_Base::Render() {
    if (m_background) m_background->Draw();
}

// With auto_x 0.5 and auto_y 0.25 the control lands at 512, 192.
void gcControl_Base::UpdateLayout() {
    // A fraction that was never given keeps the position the file set.
    if (m_transform.auto_x >= 0.0f) m_transform.position.x = m_transform.auto_x * kCanvasWidth;
    if (m_transform.auto_y >= 0.0f) m_transform.position.y = m_transform.auto_y * kCanvasHeight;
}

void gcControl_Base::LoadResources() {
    if (m_resourcesLoaded) return;
    if (m_background) m_background->LoadResources();
    m_resourcesLoaded = true;
}

void gcControl_Base::ReleaseResources() {
    if (m_background) m_background->ReleaseResources();
    m_resourcesLoaded = false;
}

void gcControl_Base::OnCommand(const std::deque<std::string>& parts) {
    if (parts.size() < 3 || parts[0] != m_name) return;
    if (parts[1] == "is_block")
        SetBlocked(StringToBool(parts[2]));
    else if (parts[1] == "visible")
        m_visible = StringToBool(parts[2]);
}

void gcControl_Base::OnCommandString(const std::string& command) { OnCommand(SplitStringBy(command, "::")); }

// Delegates are kept as plain pointers and must outlive the control's notices; adding the same one
// twice still tells it once per action.
void gcControl_Base::AddDelegate(gcControl_Delegate* delegate) {
    if (!delegate) return;
    if (std::find(m_delegates.begin(), m_delegates.end(), delegate) == m_delegates.end())
        m_delegates.push_back(delegate);
}

void gcControl_Base::Notify(int32_t action) {
    // A copy: a delegate may add another one while it is told.
    const std::vector<gcControl_Delegate*> delegates = m_delegates;
    for (gcControl_Delegate* d : delegates) d->OnControlAction(action);
}
