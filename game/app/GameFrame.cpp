// The game object's frame: update, drawing, input, the "a::b::c" commands,
// navigation between the menu screens and the level, and the settings
// events.
#include <cstdio>

#include "engine/core/Hooks.h"
#include "engine/engine/GameContext.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/Input.h"
#include "engine/platform/MainWindow.h"
#include "engine/resources/SoundBank.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/gameplay/SoundNames.h"
#include "game/gameplay/WindowNames.h"

namespace {
// HideMenuBars takes down these five bars. LeaveLevelToMenu opens the same five from a list of its
// own, so a bar added or removed here needs the same change there.
const char* const kMenuBars[] = {gcWindowName::Back, gcWindowName::Sumie, gcWindowName::Stars, gcWindowName::Heart,
                                 gcWindowName::Sidebar};
}  // namespace

int32_t gcGame::Update() {
    // The saves the events of this frame asked for, as one. A close among
    // those events ends the loop before this update, and the teardown's
    // save takes them: a close writes each file once.
    if (m_setupDone) m_saves.RunWaiting();
    // Runs ahead of the overlay check, so the store's provider keeps being updated while the
    // overlay holds everything below it still.
    if (CurrentPlayer() && m_store && m_store->Provider()) m_store->Provider()->Update();
    // While the overlay is shown only its animation advances: the level, the windows, the player's
    // health and the event bus all stand still until it goes.
    if (m_overlayShown) {
        m_overlayAnimation.Advance();
        return 1;
    }
    m_gameplay.Update();
    m_windows->Update();
    if (gcPlayer* player = CurrentPlayer(); player && player->health.increment)
        player->health.FrameStep(g_EngineHooks.frameStep.load());
    // Flushed last, after the level and the windows have had their update. Saves asked for by
    // handlers that run here wait for RunWaiting at the top of the next update.
    m_context.eventBus.Flush();
    return 1;
}

void gcGame::Render() {
    if (m_gameplay.Running()) m_gameplay.Render();
    // The stack is walked from back to front, so the window at its front is drawn last and lies on
    // top. The level is already drawn beneath them, and the overlay and the game's cursor follow
    // above.
    for (auto it = m_windows->stack.rbegin(); it != m_windows->stack.rend(); ++it) (*it)->Render();
    if (m_overlayShown) {
        m_overlayBackground.Draw();
        m_overlayAnimation.Draw();
        if (m_store && m_store->Provider()) m_store->Provider()->Draw();
    }
    if (!IsMobile() && m_cursorVisible && m_cursor.Sprite() && g_pPointer)
        m_cursor.Sprite()->mesh.DrawAt(static_cast<float>(g_pPointer->x), static_cast<float>(g_pPointer->y), 0.0f, 1.0f);
}

void gcGame::OnPointerDown(int32_t code) {
    // The overlay swallows all pointer input. Without it the windows hear of a press first, and
    // the level gets it as well whatever the windows did with it.
    if (m_overlayShown) return;
    m_windows->OnPointerDown(code);
    m_gameplay.OnPointerDown(code);
}

void gcGame::OnPointerUp(int32_t code) {
    if (m_overlayShown) return;
    m_windows->OnPointerUp(code);
    m_gameplay.OnPointerUp(code);
}

int32_t gcGame::OnPointerMove() {
    if (m_overlayShown) return 1;
    m_windows->OnPointerMove();
    m_gameplay.OnPointerMove();
    return 1;
}

void gcGame::OnFocusLost() {
    // A level that is finished (progress 1.0) or already paused is left as it is, so losing the
    // focus again does not open the menu a second time.
    if (m_gameplay.Running() && m_gameplay.Board().GetProgress() < 1.0f && !m_gameplay.Paused()) {
        OnCommand("gameplay::pause");
        m_windows->Open(gcWindowName::GameMenu, KCShowMode::Animated);
    }
    RequestSaveAll();
    SetGain("music", 0.0f);
    SetGain("sounds", 0.0f);
}

// Brings back only the volumes and the player's health. A level paused by OnFocusLost stays paused
// behind its menu.
void gcGame::OnFocusGained() {
    gcPlayer* player = CurrentPlayer();
    SetGain("music", player ? player->musicVolume : 0.8f);
    SetGain("sounds", player ? player->soundVolume : 0.8f);
    if (player) player->health.Update();
}

// With no current player the system cursor is hidden, as it is for a player who uses the game's
// own cursor. Unlike ApplyPlayerCursor this leaves m_cursorVisible alone.
void gcGame::ApplyStartCursor() { SetSystemCursorVisible(CurrentPlayer() && !CurrentPlayer()->gameCursor); }

// ---- commands -------------------------------------------------------------------

void gcGame::OnCommand(const std::string& text) {
    if (text.empty()) return;
    // For example "windows::open::X" gives the receiver "windows" and leaves "open" and "X" as the
    // parts. Text for a receiver other than the two below is dropped without a message.
    std::deque<std::string> parts = SplitStringBy(text, "::");
    if (parts.empty()) return;
    const std::string receiver = parts.front();
    parts.pop_front();
    if (receiver == "gameplay")
        m_gameplay.OnCommand(parts);
    else if (receiver == "windows")
        OnWindowsCommand(parts);
}

void gcGame::OnWindowsCommand(std::deque<std::string> parts) {
    if (parts.size() < 2 || parts[1].empty()) {
        ErrorLine("windows command ignored: it needs \"open\" or \"close\" and a window name");
        return;
    }
    if (parts[0] == "open") {
        m_windows->Open(parts[1], KCShowMode::Animated);
    } else if (parts[0] == "close") {
        // Only a shown window is found, so closing one that is not shown does nothing and writes
        // no error.
        if (KCWindow* w = m_windows->FindShown(parts[1])) w->Hide(KCShowMode::Animated);
    } else {
        ErrorLine("windows command \"%s\" ignored: only \"open\" and \"close\" are known",
                  ShownInLine(parts[0]).c_str());
    }
}

// ---- navigation -----------------------------------------------------------------

void gcGame::OpenAtOnce(const std::string& name) { m_windows->Open(name, KCShowMode::Immediate); }

void gcGame::HideIfShown(const std::string& name, KCShowMode mode) {
    if (KCWindow* w = m_windows->FindShown(name)) w->Hide(mode);
}

void gcGame::HideListScreensExcept(const std::string& name) {
    static const char* const kPairs[][2] = {
        {gcWindowName::PackTitle, gcWindowName::Packs},
        {gcWindowName::LevelTitle, gcWindowName::Levels},
        {gcWindowName::TutorialTitle, gcWindowName::Tutorial},
        {gcWindowName::TrophyTitle, gcWindowName::Trophy}};
    for (const auto& pair : kPairs) {
        // The name is compared with the list screen, not with its title, so callers must pass the
        // second name of a pair. Passing Packs keeps PackTitle and Packs and hides the other six.
        if (name == pair[1]) continue;
        HideIfShown(pair[0], KCShowMode::Animated);
        HideIfShown(pair[1], KCShowMode::Animated);
    }
}

void gcGame::LeaveLevelToMenu() {
    if (m_gameplay.Running()) {
        // The level is closed before its resources are released. When no level is running, as on a
        // move between menu screens, only the banner and the bars below are brought up.
        OnCommand("gameplay::close");
        m_gameplay.ReleaseResources();
    }
    ShowMenuBanner();
    for (const char* name : {gcWindowName::Back, gcWindowName::Sidebar, gcWindowName::Sumie, gcWindowName::Stars, gcWindowName::Heart})
        OpenAtOnce(name);
}

void gcGame::ShowPacks() {
    ShowInterstitial("start_game");
    HideListScreensExcept(gcWindowName::Packs);
    LeaveLevelToMenu();
    OpenAtOnce(gcWindowName::PackTitle);
    OpenAtOnce(gcWindowName::Packs);
}

void gcGame::ShowLevels(int32_t mode) {
    HideListScreensExcept(gcWindowName::Levels);
    LeaveLevelToMenu();
    const KCShowMode show = mode == 1 ? KCShowMode::Immediate : KCShowMode::Animated;
    m_windows->Open(gcWindowName::LevelTitle, show);
    m_windows->Open(gcWindowName::Levels, show);
}

void gcGame::ShowTrophies() {
    HideListScreensExcept(gcWindowName::Trophy);
    LeaveLevelToMenu();
    m_windows->Open(gcWindowName::Trophy, KCShowMode::Animated);
}

void gcGame::ShowTutorials() {
    HideListScreensExcept(gcWindowName::Tutorial);
    LeaveLevelToMenu();
    m_windows->Open(gcWindowName::Tutorial, KCShowMode::Animated);
}

void gcGame::HideMenuBars() {
    for (const char* name : kMenuBars) HideIfShown(name, KCShowMode::Immediate);
}

// Stores the request and hides the menu. The level starts from OnMenuBarHidden, once the bar
// chosen below reports that it is hidden.
void gcGame::HideMenuForLevel(Closure<> then) {
    for (const char* name : {gcWindowName::Back, gcWindowName::LevelTitle, gcWindowName::Levels})
        HideIfShown(name, KCShowMode::Immediate);
    // A new request replaces any earlier one that has not fired yet.
    if (m_levelStartBar) m_levelStartBar->onHidden.Reset();
    m_levelStartBar = nullptr;
    m_levelStart = then;
    for (const char* name : {gcWindowName::Sumie, gcWindowName::Stars, gcWindowName::Heart, gcWindowName::Sidebar}) {
        KCWindow* w = m_windows->FindShown(name);
        if (!w) continue;
        w->Hide(KCShowMode::Immediate);
        // Only the first bar found shown carries the callback, so the request fires once. If Sumie
        // is not shown but Stars and Heart are, Stars reports and Heart just hides.
        if (!m_levelStartBar) {
            m_levelStartBar = w;
            w->onHidden.Bind<&gcGame::OnMenuBarHidden>(this);
        }
    }
    // No bar was shown, so none will report its hide: the level starts now.
    if (!m_levelStartBar) OnMenuBarHidden();
}

void gcGame::OnMenuBarHidden() {
    if (m_levelStartBar) m_levelStartBar->onHidden.Reset();
    m_levelStartBar = nullptr;
    // Fires once: a later hide of the same bar finds nothing to start.
    const Closure<> start = m_levelStart;
    // Emptied before the call, not after it: a start that asks for another level through
    // HideMenuForLevel would otherwise have its new request wiped.
    m_levelStart = Closure<>();
    start();
}

bool gcGame::StartLevel(const std::string& level) {
    // An unknown level never starts the one that was current before.
    if (!m_packs || !m_packs->SetCurrentLevel(level)) return false;
    KCPropertyMap* current = CurrentLevel();
    if (!current || !m_gameplay.LoadLevel(current->GetString("path"))) return false;
    m_gameplay.LoadResources();
    if (m_app.editionSettings.GetInt("gameplay_ad") == 0) HideBanners();
    // Windows still queued from the menu must not come up over the level. This has to come before
    // GameStart is queued below, or it would be dropped too.
    m_windows->queue.clear();
    if (ShouldOfferTutorial() && FindWindow(gcWindowName::TutorialQuestion)) {
        // The level is already loaded, so it is paused while the question stands. GameStart and
        // the sound are left to OnTutorialQuestionAnswer.
        OnCommand("gameplay::pause");
        m_windows->OpenConfirm<&gcGame::OnTutorialQuestionAnswer>(gcWindowName::TutorialQuestion, this);
        return true;
    }
    if (IsTutorialPack() && m_tutorial) {
        m_tutorial->ShowStep(current->GetString("name"), 0);
    } else {
        // Without a tutorial manager a tutorial level starts as any other.
        m_windows->Enqueue(gcWindowName::GameStart);
    }
    m_context.soundBank->PlaySound(gcSoundName::LevelShown);
    return true;
}

bool gcGame::ShouldOfferTutorial() const {
    if (!m_packs || m_packs->CurrentPackIsTutorial() || !m_packs->CurrentLevelIsFirstRegular()) return false;
    // Without a tutorial pack there is no tutorial to offer.
    bool anyTutorial = false;
    for (const gcPackInfo& pack : m_packs->Packs()) {
        if (pack.group != 1) continue;
        // Progress in a single tutorial pack is enough to stop the offer: with two such packs at
        // 0.0 and 0.5 the answer is false.
        if (pack.progress != 0.0f) return false;
        anyTutorial = true;
    }
    return anyTutorial;
}

void gcGame::OnTutorialQuestionAnswer(int32_t answer) {
    if (answer == 1) {
        // This also closes the level that StartLevel loaded, through LeaveLevelToMenu. An answer
        // other than 1 goes on with that level.
        ShowTutorials();
        return;
    }
    m_windows->Enqueue(gcWindowName::GameStart);
    m_context.soundBank->PlaySound(gcSoundName::LevelShown);
}

// ---- settings events ------------------------------------------------------------

void gcGame::OnSoundsVolumeChanged() {
    SetGain("sounds", CurrentPlayer() ? CurrentPlayer()->soundVolume : m_template.soundVolume);
}

void gcGame::OnMusicVolumeChanged() {
    SetGain("music", CurrentPlayer() ? CurrentPlayer()->musicVolume : m_template.musicVolume);
}

void gcGame::OnDisplayModeChanged() { m_app.ApplyDisplayMode(); }

void gcGame::OnCursorModeChanged() {
    if (IsMobile()) return;
    ApplyPlayerCursor(!CurrentPlayer() || CurrentPlayer()->gameCursor);
}

void gcGame::ApplyPlayerCursor(bool gameCursor) {
    // The two cursors are kept opposite, so the player does not see both at once.
    SetSystemCursorVisible(!gameCursor);
    m_cursorVisible = gameCursor;
}

void gcGame::SetSystemCursorVisible(bool show) {
    if (g_pMainWindow) g_pMainWindow->systemCursor = show;
    // The counter is the operating system's; only a real window has one.
    if (!g_pMainWindow) return;
    // Each call moves the counter by one, so a single call may not be enough. Showing stops at 1
    // or above and hiding at -2 or below: from 1, hiding takes three calls, through 0 and -1 to
    // -2.
    if (show) {
        while (ShowSystemCursor(true) < 1) {}
    } else {
        while (ShowSystemCursor(false) >= -1) {}
    }
}
