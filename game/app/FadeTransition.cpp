#include "game/app/FadeTransition.h"

#include "engine/windows/WindowManager.h"
#include "game/gameplay/WindowNames.h"

namespace {
constexpr const char* kFade = gcWindowName::FadeTransition;
}  // namespace

void gcFadeTransition::Run(Closure<> work, gcFadeEnd end) {
    KCWindow* fade = m_windows.Find(kFade);
    if (!fade) {
        // Without the fade the screens change at once.
        work();
        return;
    }
    m_work = work;
    m_end = end;
    fade->onShown.Bind<&gcFadeTransition::OnShown>(this);
    const bool fullyShown = m_windows.FindShown(kFade) && !fade->Showing() && !fade->Hiding();
    if (fullyShown)
        OnShown();
    else
        m_windows.Open(kFade, KCShowMode::Animated);
}

void gcFadeTransition::OnShown() {
    KCWindow* fade = m_windows.Find(kFade);
    // One-shot: a later show of the fade must not run the work again.
    if (fade) fade->onShown.Reset();
    const Closure<> work = m_work;
    const gcFadeEnd end = m_end;
    m_work = Closure<>();
    work();
    if (fade && end == gcFadeEnd::AfterWork) fade->Hide(KCShowMode::Animated);
}
