#include "engine/tasks/Effects.h"

#include <algorithm>

namespace KEL {

bool G_EFFECT_BASE::Update() {
    if (m_steps.empty()) return false;
    KCBotList& step = m_steps.front();
    step.Tick();
    return step.Empty();
}

void G_EFFECT_BASE::AddStep() { m_steps.emplace_back(); }

void G_EFFECT_BASE::AddTask(KC_BASE* task) {
    if (m_steps.empty()) AddStep();
    m_steps.back().Add(task);
}

void KCEffectList::Add(G_EFFECT_BASE* effect) {
    if (effect) m_effects.push_back(effect);
}

std::size_t KCEffectList::Size() const {
    return static_cast<std::size_t>(
        std::count_if(m_effects.begin(), m_effects.end(), [](const G_EFFECT_BASE* e) { return e != nullptr; }));
}

void KCEffectList::Update() {
    if (m_updating) return;
    m_updating = true;
    const unsigned clears = m_clears;
    // Effects appended by a callback during this pass wait for the next one.
    const std::size_t n = m_effects.size();
    for (std::size_t i = 0; i < n && clears == m_clears; ++i) {
        G_EFFECT_BASE* effect = m_effects[i];
        if (!effect) continue;
        m_running = effect;
        m_runningDropped = false;
        const bool finished = effect->Update();
        m_running = nullptr;
        if (m_runningDropped) {
            delete effect;  // cleared away by its own callback
        } else if (finished) {
            m_effects[i] = nullptr;
            delete effect;
        }
    }
    m_effects.erase(std::remove(m_effects.begin(), m_effects.end(), nullptr), m_effects.end());
    m_updating = false;
}

void KCEffectList::Clear() {
    // Emptied first, so a destructor sees an empty list. The effect whose
    // update is running (it cleared the list from a callback) is deleted
    // once that update has returned.
    std::vector<G_EFFECT_BASE*> effects;
    effects.swap(m_effects);
    ++m_clears;
    for (G_EFFECT_BASE* effect : effects) {
        if (!effect) continue;
        if (effect == m_running) {
            m_runningDropped = true;
        } else {
            delete effect;
        }
    }
}

}  // namespace KEL
