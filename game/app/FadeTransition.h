#pragma once
// "Fade, then act": work that replaces the whole screen runs once the window
// "Fade_Transition" covers it. One of these per window manager; the game
// object owns the one of the game's manager (gcGame::RunFadeTransition).
#include "engine/core/EventBus.h"

class KCWindowManager;

// Who hides the fade once the work behind it has run.
enum class gcFadeEnd { AfterWork, ByWork };

class gcFadeTransition {
public:
    explicit gcFadeTransition(KCWindowManager& windows) : m_windows(windows) {}
    gcFadeTransition(const gcFadeTransition&) = delete;
    gcFadeTransition& operator=(const gcFadeTransition&) = delete;

    // At once without the fade window, at once too when the fade already
    // covers the screen (it would not report being shown again), else when
    // it is fully shown. A new request replaces one still waiting.
    void Run(Closure<> work, gcFadeEnd end = gcFadeEnd::AfterWork);

private:
    void OnShown();

    KCWindowManager& m_windows;
    Closure<> m_work;
    gcFadeEnd m_end = gcFadeEnd::AfterWork;
};
