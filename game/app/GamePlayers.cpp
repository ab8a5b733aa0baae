// The game object as the player manager's delegate: profiles made from the
// template, the current player's cursor, volumes, progress and trophies,
// lives spent, trophies awarded and shop items looked up.
#include "engine/engine/GameContext.h"
#include "engine/resources/SoundBank.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/LoadingScreen.h"
#include "game/app/Store.h"
#include "game/app/Trophies.h"
#include "game/app/TextKeys.h"
#include "game/gameplay/WindowNames.h"

namespace {

// The trophies that follow statistics, in the order they are evaluated.
struct StatTrophy {
    const char* trophy;
    const char* statistic;
    bool asFloat;
};

}  // namespace

gcPlayer* gcGame::CurrentPlayer() const { return static_cast<gcPlayer*>(m_players->currentPlayer); }

gcPlayer* gcGame::AddPlayer(const std::u16string& name) {
    auto player = std::make_unique<gcPlayer>(m_template);
    player->name = name;
    // A new profile has been paid nothing yet: each trophy it earns pays.
    player->paidTrophies.clear();
    player->paidTrophiesKnown = true;
    if (m_players->FindPlayer(name)) return nullptr;
    gcPlayer* added = player.get();
    if (!m_players->AddPlayer(std::move(player))) return nullptr;
    if (m_players->players.size() == 1) m_players->SelectPlayer(added);
    return added;
}

void gcGame::OnPlayersLoaded(KCPlayerManager* manager) {
    if (m_app.editionSettings.GetInt("default_player") != 0 && manager->players.empty()) AddPlayer(u"player");
    if (!manager->currentPlayer) {
        gcRunOnMainThread([this] {
            if (!IsMobile()) ApplyPlayerCursor(m_template.gameCursor);
            SetGain("music", m_template.musicVolume);
            SetGain("sounds", m_template.soundVolume);
        });
    }
}

void gcGame::OnCurrentPlayerChanged(KCPlayerManager*, KCPlayer* base) {
    auto* player = static_cast<gcPlayer*>(base);
    if (!player) return;
    // The cursor, the display mode and the sound sources belong to the
    // main thread (the profiles load on the loader thread).
    const bool gameCursor = player->gameCursor;
    const float music = player->musicVolume;
    const float sounds = player->soundVolume;
    gcRunOnMainThread([this, gameCursor, music, sounds] {
        if (!IsMobile()) ApplyPlayerCursor(gameCursor);
        m_app.ApplyDisplayMode();
        SetGain("music", music);
        SetGain("sounds", sounds);
    });
    if (m_packs) m_packs->LoadProgress(player);
    RefreshTrophies(player);
    // Only the current player's statistics post their changes.
    for (auto& other : m_players->players)
        if (other.get() != player) static_cast<gcPlayer*>(other.get())->statistic.SetOwner(nullptr, nullptr);
    player->statistic.SetOwner(this, &gcGame::OnStatistic);
    RefreshAllWindows();
}

void gcGame::OnStatistic(void* self, const std::string& key, KCProperty* property) {
    static_cast<gcGame*>(self)->m_context.eventBus.PostPropertyChanged(key, property);
}

uint32_t gcGame::Statistic(const std::string& key) const {
    gcPlayer* player = CurrentPlayer();
    return player ? player->statistic.GetUInt(key) : 0u;
}

void gcGame::SpendLife() {
    gcPlayer* player = CurrentPlayer();
    if (m_app.editionSettings.GetInt("heart") == 0 || !player || IsTutorialPack()) return;
    if (player->health.LoseLife()) SaveAll();
}

bool gcGame::UpdateAndAward(const std::string& trophy, const TrophyValue& value) {
    if (!m_context.trophies->Update(trophy, value)) return false;
    AwardTrophy(trophy);
    return true;
}

void gcGame::AwardTrophy(const std::string& name) {
    gcPlayer* player = CurrentPlayer();
    KEL::G_TROPHY* trophy = m_context.trophies->Find(name);
    // Trophies belong to a player: without one nothing is awarded.
    if (!trophy || !player) return;
    // Each trophy pays its bonus once, also when it is earned again (a pack
    // that grew and was solved anew).
    if (player->paidTrophies.insert(name).second) player->AddStat("money", trophy->bonus);
    UpdateLeaderboards();
    if (FindWindow(gcWindowName::TrophyGet)) {
        if (trophyToShow) trophyToShow(*trophy);
        m_windows->Enqueue(gcWindowName::TrophyGet);
    }
    KEL::G_TROPHY* all = m_context.trophies->Find(kAllTrophies);
    if (all && !all->achieved && name != kAllTrophies) {
        TrophyValue v;
        v.boolValue = AllOtherTrophiesEarned();
        if (m_context.trophies->Update(kAllTrophies, v)) AwardTrophy(kAllTrophies);
    }
}

bool gcGame::AllOtherTrophiesEarned() const {
    for (const auto& trophy : m_context.trophies->Trophies())
        if (trophy->name != kAllTrophies && !trophy->achieved) return false;
    return true;
}

void gcGame::UpdateLevelTrophies() {
    gcPlayer* player = CurrentPlayer();
    if (!player) return;
    TrophyValue v;
    const std::vector<gcPackInfo> packs = m_packs ? m_packs->Packs() : std::vector<gcPackInfo>{};
    bool tutorialsDone = true;
    for (const gcPackInfo& pack : packs)
        if (pack.group == 1 && pack.progress < 1.0f) tutorialsDone = false;
    if (tutorialsDone) {
        v.boolValue = true;
        UpdateAndAward(gcTrophyName::Training, v);
        player->passedTutorial = true;
    }
    for (const gcPackInfo& pack : packs) {
        if (pack.group != 0) continue;
        v.floatValue = pack.progress;
        UpdateAndAward("achievements_txt_" + pack.name + "_name", v);
    }
    v.uintValue = Statistic("without_hint_in_row_max");
    UpdateAndAward(gcTrophyName::NoHintStreak, v);
    v.uintValue = Statistic("without_error_in_row_max");
    UpdateAndAward(gcTrophyName::NoErrorStreak, v);
    v.floatValue = player->statistic.GetFloat("level_time_min");
    UpdateAndAward(gcTrophyName::InTime, v);
    v.uintValue = m_packs ? m_packs->TotalThreeStars() : 0u;
    for (const char* name : {gcTrophyName::Stars1, gcTrophyName::Stars2, gcTrophyName::Stars3})
        UpdateAndAward(name, v);
    // After the awards above: their bonuses may have raised it.
    UpdateMoneyTrophies();
    UpdateLeaderboards();
}

void gcGame::UpdateMoneyTrophies() {
    if (!CurrentPlayer()) return;
    TrophyValue v;
    for (const char* name : {gcTrophyName::Money1, gcTrophyName::Money2, gcTrophyName::Money3}) {
        v.uintValue = Statistic("money_max");
        UpdateAndAward(name, v);
    }
}

void gcGame::UpdateHintTrophy(int32_t hintUse) {
    if (!CurrentPlayer()) return;
    TrophyValue v;
    v.uintValue = hintUse < 0 ? 0u : static_cast<uint32_t>(hintUse);
    UpdateAndAward(gcTrophyName::FirstHint, v);
}

void gcGame::RefreshTrophies(gcPlayer* player) {
    if (!player) return;
    // The same identity again changes nothing; another one clears the flags.
    if (!m_context.trophies->SelectPlayer(player->name)) return;
    m_context.trophies->ResetAchieved();
    KCTrophyManager& trophies = *m_context.trophies;
    // A trophy found earned that never paid its bonus (earned where nothing
    // awarded it, or by a rule that came with new data) pays it now, once,
    // without a window: this runs while the game loads. A profile from
    // before the paid list was kept was paid as it earned: it pays nothing
    // here, and what it has earned is listed as paid.
    const bool pays = player->paidTrophiesKnown;
    const auto derive = [&](const std::string& name, const TrophyValue& value) {
        trophies.Update(name, value);
        const KEL::G_TROPHY* trophy = trophies.Find(name);
        if (!trophy || !trophy->achieved || !player->paidTrophies.insert(name).second) return;
        if (pays) player->AddStat("money", trophy->bonus);
    };
    TrophyValue v;
    if (m_packs) {
        for (const gcPackInfo& pack : m_packs->Packs()) {
            if (pack.group != 0) continue;
            v.floatValue = pack.progress;
            derive("achievements_txt_" + pack.name + "_name", v);
        }
    }
    v.boolValue = player->passedTutorial;
    derive(gcTrophyName::Training, v);
    static const StatTrophy kStats[] = {
        {gcTrophyName::NoHintStreak, "without_hint_in_row_max", false},
        {gcTrophyName::NoErrorStreak, "without_error_in_row_max", false},
        {gcTrophyName::FirstHint, "hint_use", false},
        {gcTrophyName::InTime, "level_time_min", true},
    };
    for (const StatTrophy& s : kStats) {
        if (s.asFloat)
            v.floatValue = player->statistic.GetFloat(s.statistic);
        else
            v.uintValue = player->statistic.GetUInt(s.statistic);
        derive(s.trophy, v);
    }
    v.intValue = player->GetItemCount("life");
    derive(gcTrophyName::LivesBought, v);
    v.uintValue = m_packs ? m_packs->TotalThreeStars() : 0u;
    for (const char* name : {gcTrophyName::Stars1, gcTrophyName::Stars2, gcTrophyName::Stars3})
        derive(name, v);
    // Read before each: a bonus paid above may have raised it.
    for (const char* name : {gcTrophyName::Money1, gcTrophyName::Money2, gcTrophyName::Money3}) {
        v.uintValue = player->statistic.GetUInt("money_max");
        derive(name, v);
    }
    v.boolValue = AllOtherTrophiesEarned();
    derive(kAllTrophies, v);
    player->paidTrophiesKnown = true;
}

KCStoreItem* gcGame::FindStoreItem(const std::string& name) const {
    gcPlayer* player = CurrentPlayer();
    if (!player) return nullptr;
    return FindStoreItemIn(m_context.shopItems, name, player->GetItemCount(name));
}

// ---- the level's host: the player -------------------------------------------------

KCPropertyMap* gcGame::PlayerItems() {
    gcPlayer* player = CurrentPlayer();
    if (!player) return nullptr;
    // The level reads counts only; the view is rebuilt at every call.
    m_itemsView = KCPropertyMap();
    for (const auto& [item, count] : player->items) m_itemsView.SetInt(item, count);
    return &m_itemsView;
}

KCPropertyMap* gcGame::PlayerStatistics() {
    gcPlayer* player = CurrentPlayer();
    return player ? &player->statistic : nullptr;
}

void gcGame::AddPlayerStat(const std::string& key, int32_t n) {
    if (gcPlayer* player = CurrentPlayer()) player->AddStat(key, n);
}

void gcGame::ResetPlayerStat(const std::string& key) {
    if (gcPlayer* player = CurrentPlayer()) player->ResetStat(key);
}

int32_t gcGame::PlayerLives() const {
    gcPlayer* player = CurrentPlayer();
    return player ? player->health.count : 0;
}

float gcGame::PlayerMusicVolume() const {
    gcPlayer* player = CurrentPlayer();
    return player ? player->musicVolume : m_template.musicVolume;
}
