// The game object as the level in play's host: the level and pack in play,
// the finish results, the confirm questions, the way back to the level list
// and the tutorial's steps.
#include <cstdio>

#include "engine/engine/GameContext.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"

KCPropertyMap* gcGame::CurrentLevel() { return m_packs ? m_packs->CurrentLevel() : nullptr; }

std::string gcGame::PackBackground() const { return m_packs ? m_packs->CurrentPackBackground() : std::string(); }

bool gcGame::IsTutorialPack() const { return m_packs && m_packs->CurrentPackIsTutorial(); }

// Without a pack catalogue the win is silently dropped, just as the getters above answer null,
// empty or false.
void gcGame::RecordWin(int32_t stars, float time) {
    if (m_packs) m_packs->RecordWin(stars, time);
}

// Stores the result and redraws the matching window, but does not show it. ShowFinish queues the
// window by the tutorial flag kept here, so this has to run first.
void gcGame::SetFinishResult(bool tutorial, float time, int32_t errors, int32_t hintsUsed, int32_t money) {
    m_finish = gcFinishResult{tutorial, time, errors, hintsUsed, money};
    RefreshWindow(tutorial ? gcWindowName::TutorialFinish : gcWindowName::GameFinish);
}

void gcGame::ShowFinish() { m_windows->Enqueue(m_finish.tutorial ? gcWindowName::TutorialFinish : gcWindowName::GameFinish); }

bool gcGame::AskConfirm(const gcConfirmRequest& request) {
    auto* confirm = FindWindowAs<KCWindow_Confirm>(request.window);
    // Returns before m_confirm is touched, so a request for an absent window leaves the pending
    // question and its handlers intact.
    if (!confirm) return false;
    m_confirm = request;
    // An empty value leaves the window's message value as it was.
    if (!request.messageValue.empty()) confirm->SetMessageValue(0, request.messageValue);
    confirm->showDelay = request.showDelay;
    confirm->onShown.Bind<&gcGame::OnConfirmShown>(this);
    return m_windows->OpenConfirm<&gcGame::OnConfirmAnswer>(request.window, this) != nullptr;
}

void gcGame::OnConfirmShown() {
    // Unbound before the handler runs: a handler that asks again in the same window makes a new
    // binding, which a later reset would wipe out.
    if (KCWindow* w = FindWindow(m_confirm.window)) w->onShown.Reset();
    if (m_confirm.onShown) m_confirm.onShown();
}

void gcGame::OnConfirmAnswer(int32_t answer) {
    // The answer may ask the next question, which replaces this one.
    std::function<void(int32_t)> onAnswer = std::move(m_confirm.onAnswer);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. This comes
    // before the call, since clearing afterwards would erase the handler of a follow-up question.
    m_confirm.onAnswer = nullptr;
    if (onAnswer) onAnswer(answer);
}

void gcGame::LeaveToLevels(bool toShop) {
    if (toShop)
        RunFadeTransition(KEL::BindClosure<&gcGame::ShowLevelsAndShopBehindFade>(this));
    else
        RunFadeTransition(KEL::BindClosure<&gcGame::ShowLevelsBehindFade>(this));
}

void gcGame::ShowLevelsBehindFade() { ShowLevels(1); }

void gcGame::ShowLevelsAndShopBehindFade() {
    ShowLevels(1);
    m_windows->Open(gcWindowName::Shop, KCShowMode::Animated);
}

void gcGame::TutorialLevelClosed() {
    if (m_tutorial) m_tutorial->LevelClosed();
}

void gcGame::TutorialRestarted() {
    if (m_tutorial) m_tutorial->Restarted();
}

void gcGame::TutorialNextStep() {
    if (m_tutorial) m_tutorial->NextStep();
}

// With no tutorial object no move is rejected.
bool gcGame::TutorialRejectsMove(bool allRight) { return m_tutorial && m_tutorial->RejectsMove(allRight); }
