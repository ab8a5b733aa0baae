/*
 * Creates a level's on-screen controls, owns them in an array indexed by control id, and passes
 * updates, pointer events, commands and drawing on to them. Updates and button presses stop at the
 * first control that gives a nonzero answer, so array order is also priority. Actions travel back
 * to the level through a delegate. The set keeps a reference to the level and signs itself in and
 * out there, so the level must outlive it.
 */
#include "game/gameplay/ControlSet.h"

#include "engine/core/TextUtils.h"
#include "engine/windows/WindowManager.h"
#include "game/gameplay/Gameplay.h"

// ---- window seam -------------------------------------------------------------------

bool gcControlWindowManager::Open(const std::string& name, ShownFn onShown, std::intptr_t user) {
    KCWindow* window = m_manager.Find(name);
    // An unknown name fails here, before any callback is set.
    if (!window) return false;
    // Set before the show starts: a show without animation ends inside Open.
    if (onShown) window->onShown.Set(user, onShown);
    return m_manager.Open(name) != nullptr;
}

bool gcControlWindowManager::IsShown(const std::string& name) const { return m_manager.FindShown(name) != nullptr; }

void gcControlWindowManager::HideShown(const std::string& name) {
    KCWindow* window = m_manager.FindShown(name);
    if (!window) return;
    // The callback given to Open is dropped first, so hiding the window can't lead back to it.
    window->onShown.Reset();
    window->Hide();
}

// ---- control set ---------------------------------------------------------------------

void gcControlSet::LevelDelegate::OnControlAction(int32_t action) { m_level.OnControlAction(action); }

gcControlSet::gcControlSet(gcGameplay& level, const gcControlServices& services,
                           gcControl_ButtonHint::HintFunction hint)
    : m_level(level), m_levelDelegate(level) {
    // A copy, because the caller's services are const and a missing reader is filled in here. The
    // fallback reads through the level, which it holds by reference.
    gcControlServices s = services;
    if (!s.readFile) {
        s.readFile = [&level](const std::string& key, const std::function<bool(const pugi::xml_node&)>& read) {
            return level.ReadGameplayFile(key, read);
        };
    }
    if (!hint) hint = [](gcGameplay* g) { if (g) g->UseHint(); };
    auto checkMode = std::make_unique<gcControl_CheckMode>(s);
    auto hintButton = std::make_unique<gcControl_ButtonHint>(s, &level, std::move(hint));
    auto pause = std::make_unique<gcControl_ButtonPause>(s);
    auto store = std::make_unique<gcControl_ButtonStore>(s);
    auto reset = std::make_unique<gcControl_ButtonResetSelection>(s);
    // Typed pointers are taken before ownership moves into the array; moving a unique_ptr leaves
    // the object where it is, so they stay valid as long as the set.
    m_checkMode = checkMode.get();
    m_hint = hintButton.get();
    m_pause = pause.get();
    m_store = store.get();
    m_resetSelection = reset.get();
    m_controls[gcControlId::CheckMode] = std::move(checkMode);
    m_controls[gcControlId::Hint] = std::move(hintButton);
    m_controls[gcControlId::Pause] = std::move(pause);
    m_controls[gcControlId::Store] = std::move(store);
    m_controls[gcControlId::ResetSelection] = std::move(reset);
    // Needs all slots filled, since it visits each control. The level is told last and so receives
    // a finished set.
    AddDelegate(&m_levelDelegate);
    m_level.SetControls(this);
}

gcControlSet::~gcControlSet() {
    // Signs out only if the level still uses this set, so a replacement set in the meantime is not
    // removed.
    if (&m_level.Controls() == this) m_level.SetControls(nullptr);
}

gcControl_Base* gcControlSet::Control(int32_t id) const {
    // An id out of range gives null instead of reading past the array.
    return id >= 0 && id < gcControlId::Count ? m_controls[std::size_t(id)].get() : nullptr;
}

bool gcControlSet::Load() {
    // Stops at the first failure, leaving the controls after it unloaded.
    for (auto& c : m_controls)
        if (!c->Load()) return false;
    return true;
}

int32_t gcControlSet::UpdateControls() {
    // A nonzero answer ends the round, so later controls are not updated in this call.
    for (auto& c : m_controls)
        if (const int32_t answer = c->Update()) return answer;
    return 0;
}

int32_t gcControlSet::PointerDown(int32_t button) {
    // The first control to answer takes the press; those behind it never see it.
    for (auto& c : m_controls)
        if (const int32_t answer = c->OnPointerDown(button)) return answer;
    return 0;
}

int32_t gcControlSet::PointerUp(int32_t button) {
    for (auto& c : m_controls)
        if (const int32_t answer = c->OnPointerUp(button)) return answer;
    return 0;
}

void gcControlSet::OnPointerMove() {
    // Moves have no answer, so each control hears of them.
    for (auto& c : m_controls) c->OnPointerMove();
}

void gcControlSet::LoadResources() {
    for (auto& c : m_controls) c->LoadResources();
}

void gcControlSet::ReleaseResources() {
    for (auto& c : m_controls) c->ReleaseResources();
}

void gcControlSet::Render() {
    // Hint, shop, reset selection, tool switch, pause: the pause button on top.
    for (int32_t id : {gcControlId::Hint, gcControlId::Store, gcControlId::ResetSelection, gcControlId::CheckMode,
                       gcControlId::Pause})
        m_controls[std::size_t(id)]->Render();
}

void gcControlSet::OnCommand(const std::deque<std::string>& parts) {
    if (parts.empty()) return;
    // Blocking is handled here for all controls at once and not passed on as a command. Without a
    // value it is ignored.
    if (parts[0] == "is_block") {
        if (parts.size() < 2) return;
        const bool blocked = StringToBool(parts[1]);
        for (auto& c : m_controls) c->SetBlocked(blocked);
        return;
    }
    for (auto& c : m_controls) c->OnCommand(parts);
}

void gcControlSet::SetHintCount(int32_t count) {
    m_hint->SetCount(count);
    // The store takes an unsigned count, so a negative one becomes 0 instead of wrapping to a huge
    // number. With -1 the hint button still gets -1.
    m_store->SetCount(count < 0 ? 0u : uint32_t(count));
}

bool gcControlSet::IsFillChecked() const { return m_checkMode->IsFillChecked(); }

void gcControlSet::AddDelegate(gcControl_Delegate* delegate) {
    if (!delegate) return;
    for (auto& c : m_controls) c->AddDelegate(delegate);
}
