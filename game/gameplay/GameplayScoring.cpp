// The rules of the level in play: what a cell pays, when a hint is earned
// and how one flies, how errors end a level, what a won level records and
// what the player is offered after a loss.
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "engine/core/Assert.h"
#include "engine/core/Callback.h"
#include "engine/core/Property.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/SoundBank.h"
#include "engine/tasks/Bot.h"
#include "engine/tasks/Tweens.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/Gameplay.h"
#include "game/gameplay/SoundNames.h"
#include "game/gameplay/Stars.h"
#include "game/gameplay/WindowNames.h"

namespace {

constexpr uint32_t kHintShown = 0xFFFFFFFFu;
constexpr uint32_t kHintHidden = 0x00FFFFFFu;
constexpr float kQuestionDelay = 2.0f;

int32_t WrongCells(const std::vector<gcElement*>* cells) {
    int32_t n = 0;
    if (cells)
        for (const gcElement* cell : *cells)
            if (cell && !cell->right) ++n;
    return n;
}

}  // namespace

// ---- cell events ---------------------------------------------------------------

void gcGameplay::OnCellOpenedRight(gcElement* cell) {
    if (!cell || !m_running) return;
    if (cell->IsFilled()) {
        PlaySound(gcSoundName::CellFilled);
        Earn(*cell, m_level.sunimeOne);
        if (cell->bonus) {
            // Earned now; the counter shows it when the coin lands.
            m_levelMoney += m_level.sunimeBonus;
            cell->earnedCoins += m_level.sunimeBonus;
            m_bonuses.Launch(*cell, m_level.sunimeBonus);
        }
        if (m_hints < m_level.maxHints &&
            m_board.GetProgress() > 1.0f / float(m_level.maxHints + 1) * float(m_hintsGranted + 1)) {
            if (!m_inApp) {
                ++m_hintsGranted;
                ++m_hints;
                cell->grantedHint = true;
            }
            SetHintCount();
        }
    } else {
        PlaySound(gcSoundName::CellCrossed);
    }
}

void gcGameplay::OnCellOpenedWrong(gcElement* cell) {
    if (!cell || !m_running) return;
    PlaySound(gcSoundName::CellWrong);
    if (!Tutorial() && cell->IsFilled()) Earn(*cell, m_level.sunimeOne);
}

void gcGameplay::Earn(gcElement& cell, int32_t coins) {
    m_levelMoney += coins;
    m_ambient.MoneyCounter().value += coins;
    cell.earnedCoins += coins;
}

void gcGameplay::OnOpenFinishedRight(const std::vector<gcElement*>*) {
    if (m_services.host && m_services.host->TutorialRejectsMove(true)) return;
    if (m_running && m_board.GetProgress() >= 1.0f) FinishLevel(true);
}

void gcGameplay::OnOpenFinishedWrong(const std::vector<gcElement*>* cells) {
    if (!m_running) return;
    if (m_services.host && m_services.host->TutorialRejectsMove(false)) return;
    const bool tutorial = Tutorial();
    if (!tutorial) m_errors += WrongCells(cells);
    if (m_errors >= m_level.errorLimit) {
        FinishLevel(false);
        return;
    }
    if (!tutorial && m_board.GetProgress() >= 1.0f) FinishLevel(true);
}

void gcGameplay::OnOpenUndone(const std::vector<gcElement*>* cells) {
    if (!m_running) return;
    // Only counted errors come back. A second chance clears the count while
    // the wrong moves stay in the history; undo takes the newest first, so
    // once the count is 0 the moves left are the ones the chance forgave.
    if (!Tutorial()) m_errors = std::max(0, m_errors - WrongCells(cells));
    if (!cells) return;
    // What the move earned goes with it: its coins, and a hint it granted
    // unless that hint is already spent (the next one then comes where it
    // would have).
    bool hintTaken = false;
    for (gcElement* cell : *cells) {
        if (!cell) continue;
        if (cell->earnedCoins > 0) {
            m_levelMoney = std::max(0, m_levelMoney - cell->earnedCoins);
            // A bonus coin still flying has not reached the counter yet.
            const int32_t shown = cell->earnedCoins - m_bonuses.Withdraw(*cell);
            m_ambient.MoneyCounter().value = std::max(0, m_ambient.MoneyCounter().value - shown);
        }
        if (cell->grantedHint && m_hints > 0) {
            --m_hints;
            --m_hintsGranted;
            hintTaken = true;
        }
        cell->earnedCoins = 0;
        cell->grantedHint = false;
    }
    if (hintTaken) SetHintCount();
}

// ---- hint ----------------------------------------------------------------------

void gcGameplay::UseHint() {
    if (!m_running || m_finished) return;
    // One hint at a time: a second one would take over the flying sprite
    // and the first one's landing would unlock the input under it.
    gcElement* cell = m_inputLocked ? nullptr : m_board.PickHintCell();
    if (!cell) {
        // Nothing to show: the button still shows the count there is.
        SetHintCount();
        return;
    }
    if (m_services.bus) m_services.bus->Post(gcEventId::HintLaunched);
    SetInputLocked(true);

    KEL::KS_TRANSFORM3* t = m_hintAnimation.Transform();
    if (!m_hintHomeKnown) {
        m_hintHome = t->position;
        m_hintHomeKnown = true;
    }
    m_hintAnimation.SetColor(kHintShown);
    t->position = KEL::KS_VECTOR3(m_hintHome.x, m_hintHome.y, 0.0f);

    const KEL::KS_VECTOR3 end(cell->transform.position.x, cell->transform.position.y, 0.0f);
    const KEL::KS_VECTOR3 d(end.x - m_hintHome.x, end.y - m_hintHome.y, 0.0f);
    const KEL::KS_VECTOR3 c1(m_hintHome.x + 0.33f * d.x, m_hintHome.y + 0.33f * d.y + float(m_deflection1), 0.0f);
    const KEL::KS_VECTOR3 c2(m_hintHome.x + 0.66f * d.x, m_hintHome.y + 0.66f * d.y + float(m_deflection2), 0.0f);
    // The target travels as a grid place: the cell itself may be gone by
    // the time the hint lands.
    auto* effect = new KEL::G_EFFECT_T<KEL::KS_POINT>;
    const auto arrived = KCBindMember<KEL::G_EFFECT_T<KEL::KS_POINT>::Callback, &gcGameplay::OnHintArrived>(this);
    effect->AddStep(cell->Point(), arrived.first, arrived.second);
    effect->AddTask(new KEL::KC_BOT_MOVE_CUBEBEZIER(t, c1, c2, end, m_hintSpeed));
    m_effects.Add(effect);

    KEL::KC_PARTICLE_SYSTEM& follow = m_followParticles.system;
    gcFollowPoint(follow, -500.0f, -500.0f);
    follow.emitting = true;
    follow.timeSinceEmission = follow.emissionInterval;
    follow.Emit();

    m_hintAnimation.SetFrame(0);
    m_hintAnimation.playing = true;
    if (!m_inApp && m_hints >= 1) {
        --m_hints;
        ++m_hintsUsed;
    }
    SetHintCount();
}

void gcGameplay::OnHintArrived(KEL::KS_POINT point) {
    m_hintAnimation.SetColor(kHintHidden);
    m_followParticles.system.emitting = false;
    // A level decided while the hint flew keeps its input locked and takes
    // nothing more.
    if (!m_running || m_finished) return;
    SetInputLocked(false);
    const KEL::KS_TRANSFORM3* t = m_hintAnimation.Transform();
    KEL::KC_PARTICLE_SYSTEM& finish = m_finishParticles.system;
    gcFollowPoint(finish, t->position.x, t->position.y);
    finish.emissionTime = 0.5f;
    finish.emitting = true;

    m_board.OpenCellAt(point);
    AddStat("hint_use", 1);
    if (m_services.bus) m_services.bus->Post(gcEventId::HintApplied, true);
    if (KCPropertyMap* stats = Statistics()) m_services.host->UpdateHintTrophy(stats->GetInt("hint_use"));
    m_board.ResetSelection(true);
}

// ---- end of the level ----------------------------------------------------------

void gcGameplay::FinishLevel(bool won) {
    if (m_finished) return;
    m_finished = true;
    if (m_services.bus) m_services.bus->Post(gcEventId::LevelEnded);
    if (won)
        Win();
    else
        Lose();
}

void gcGameplay::Win() {
    SetInputLocked(true);
    const float endTime = m_settings.effects.GetFloat("end_level_time");
    m_board.Tasks().Add(new gcBot_ElementsEffect_Line(m_board.List(gcProcess::FilledCells),
                                                      m_settings.FindAnimation("end_level"), endTime, 0.0f));
    auto* finish = new KEL::KCBot_Tick(endTime + 3.0f);
    std::tie(finish->completionUser, finish->completionFunction) =
        KCBindMember<KEL::KCBotFunction, &gcGameplay::ShowFinishWindow>(this);
    m_tasks.Add(finish);

    gcGameplayHost* host = m_services.host;
    if (host && host->PlayerMusicVolume() > 10.0f && m_services.sounds) {
        if (KCSoundGroup* music = m_services.sounds->FindGroup("music")) music->SetGain(10.0f);
        // The win tune's length is not known to the sound bank: the music
        // comes back at the next task tick.
        auto* restore = new KEL::KCBot_Tick(0.0f);
        std::tie(restore->completionUser, restore->completionFunction) =
            KCBindMember<KEL::KCBotFunction, &gcGameplay::RestoreMusic>(this);
        m_tasks.Add(restore);
    }
    PlaySound(gcSoundName::LevelWon);

    const bool tutorial = Tutorial();
    KCPropertyMap* stats = Statistics();
    if (!tutorial && stats) {
        if (m_hintsUsed == 0)
            AddStat("without_hint_in_row", 1);
        else
            ResetStat("without_hint_in_row");
        if (m_errors == 0)
            AddStat("without_error_in_row", 1);
        else
            ResetStat("without_error_in_row");
        ResetStat("fail_level_in_row");
        if (stats->GetFloat("level_time_min") > m_levelTime) stats->SetFloat("level_time_min", m_levelTime);
    }
    AddStat("money", m_levelMoney);
    const int32_t stars = gcStarsForErrors(m_errors);
    // The win is the player's record: without a host it would be lost.
    if (VANTOR_ASSERT(host, "a won level is recorded and saved through its host")) {
        host->RecordWin(stars, m_levelTime);
        host->SetFinishResult(tutorial, m_levelTime, m_errors, m_hintsUsed, m_levelMoney);
        host->SaveAll();
    }
}

void gcGameplay::ShowFinishWindow() {
    if (m_services.host) m_services.host->UpdateLevelTrophies();
    if (m_services.bus) m_services.bus->Post(gcEventId::FinishShown);
    if (m_services.host) m_services.host->ShowFinish();
}

void gcGameplay::RestoreMusic() {
    gcGameplayHost* host = m_services.host;
    if (!host || !host->PlayerItems() || !m_services.sounds) return;
    if (KCSoundGroup* music = m_services.sounds->FindGroup("music"))
        music->SetGain(host->PlayerMusicVolume());
}

void gcGameplay::Lose() {
    PlaySound(gcSoundName::LevelLost);
    AddStat("fail_level_in_row", 1);
    ResetStat("without_error_in_row");
    ResetStat("without_hint_in_row");
    if (m_services.host) m_services.host->SpendLife();
    if (OfferSecondChance()) return;
    AskRestart();
}

bool gcGameplay::Ask(gcConfirmRequest request, bool safeLeaveWhenMissing) {
    SetInputLocked(true);
    if (m_services.host && m_services.host->AskConfirm(request)) return true;
    if (safeLeaveWhenMissing) {
        // Never leave the player facing a locked level with no question.
        ErrorLine("gameplay: no confirm window \"%s\"; back to the level list",
                  EscapedForLine(request.window).c_str());
        LeaveLevel(false, false);
    }
    return false;
}

void gcGameplay::AskRestart() {
    gcConfirmRequest request;
    request.showDelay = kQuestionDelay;
    request.onShown = [this] { Pause(); };
    if (m_services.host && m_services.host->PlayerLives() > 0) {
        request.window = gcWindowName::ConfirmRestartFinish;
        request.onAnswer = [this](int32_t answer) { LeaveLevel(answer == 1, false); };
    } else {
        request.window = gcWindowName::ConfirmRestartHealthIsEmpty;
        request.onAnswer = [this](int32_t answer) { LeaveLevel(false, answer == 1); };
    }
    Ask(request, true);
}

bool gcGameplay::OfferSecondChance() {
    gcConfirmRequest request;
    request.window = gcWindowName::ConfirmSecondChance;
    request.showDelay = kQuestionDelay;
    request.onShown = [this] { Pause(); };
    request.onAnswer = [this](int32_t answer) { OnSecondChanceAnswer(answer); };
    return Ask(request, false);
}

void gcGameplay::OnSecondChanceAnswer(int32_t answer) {
    if (answer == 1) {
        if (m_services.host && m_services.host->PlayerLives() > 0)
            LeaveLevel(true, false);
        else
            AskRestart();
    } else if (answer == -1) {
        gcConfirmRequest request;
        request.window = gcWindowName::ConfirmSecondChanceBuy;
        if (m_services.host && m_services.host->SecondChanceAvailable())
            request.messageValue = m_services.host->SecondChancePrice();
        request.onAnswer = [this](int32_t a) { OnSecondChanceBuyAnswer(a); };
        Ask(request, true);
    } else {
        LeaveLevel(false, false);
    }
}

void gcGameplay::OnSecondChanceBuyAnswer(int32_t answer) {
    if (answer == 1 && m_services.host && m_services.host->SecondChanceAvailable()) {
        // The purchase layer answers with "gameplay::buy::secondchance".
        m_services.host->BuySecondChance();
        return;
    }
    if (!OfferSecondChance()) AskRestart();
}

void gcGameplay::GrantSecondChance() {
    if (!m_running) return;
    m_finished = false;
    SetInputLocked(false);
    m_ambient.ErrorPanel().Clear();
    m_ambient.ErrorPanel().marked = 0;
    Resume();
    m_errors = 0;
    if (m_board.GetProgress() >= 1.0f) FinishLevel(true);
}

void gcGameplay::LeaveLevel(bool restart, bool toShop) {
    if (restart) {
        Restart();
        return;
    }
    // The level list closes the level; the shop follows only with a
    // purchase layer.
    if (m_services.host) m_services.host->LeaveToLevels(toShop && m_inApp);
}

bool gcGameplay::CanRefillHints() const {
    KCPropertyMap* items = m_services.host ? m_services.host->PlayerItems() : nullptr;
    return items && m_hints == 0 && items->GetInt("hint_start") > 0;
}
