// When advertisements are asked for, how the game reacts to what providers
// report, the game-centre notifications and the two leaderboard values.

#include "engine/engine/GameContext.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/Leaderboards.h"
#include "game/gameplay/Random.h"
#include "game/gameplay/WindowNames.h"

// Picks the provider for each advertisement, silences the game around full-screen ones, credits
// rewards and collects the leaderboard pairs. Providers are looked up by id at each use, so one
// that is not registered is passed over. Interstitials and menu banners each have a list that is
// filled when empty and used up from the back, which spreads the requests over the providers.
// Interstitials are held back until a game-centre notification allows them.
KIAdWrapper* gcGame::Provider(int32_t id) const { return m_ads ? m_ads->Find(id) : nullptr; }

void gcGame::Shuffle(std::vector<int32_t>& ids) { DefaultShuffle(ids); }

void gcGame::ShowInterstitial(const std::string& placement) {
    if (!m_interstitialsAllowed) {
        // Only the fact is kept, so several early calls become one. The placement is dropped:
        // OnGameCenterEvent asks again with "start_game".
        m_interstitialPending = true;
        return;
    }
    if (m_interstitialProviders.empty()) {
        if (Provider(kAdChartboost)) m_interstitialProviders.push_back(kAdChartboost);
        if (!AdsOff()) {
            if (Provider(kAdAdMob)) m_interstitialProviders.push_back(kAdAdMob);
            if (Provider(kAdIAdFullscreen)) m_interstitialProviders.push_back(kAdIAdFullscreen);
        }
    }
    if (m_interstitialProviders.empty()) return;
    // Shuffled on each call, but each entry is used once per filling. With three providers
    // registered, three calls ask each of them once and the fourth fills the list again.
    Shuffle(m_interstitialProviders);
    while (!m_interstitialProviders.empty()) {
        const int32_t id = m_interstitialProviders.back();
        m_interstitialProviders.pop_back();
        if (KIAdWrapper* provider = Provider(id)) {
            provider->ShowInterstitial(2, placement);
            return;
        }
    }
}

void gcGame::ShowMenuBanner() {
    if (AdsOff()) return;
    HideBanners();
    if (m_bannerProviders.empty()) {
        if (Provider(kAdAdMob)) m_bannerProviders.push_back(kAdAdMob);
        Shuffle(m_bannerProviders);
        // Added after the shuffle so that it sits at the back and is tried first. It is not
        // checked here; the loop below skips it when no such provider is found.
        if (m_app.PlatformClass() == 2) m_bannerProviders.push_back(kAdIAd);
    }
    while (!m_bannerProviders.empty()) {
        const int32_t id = m_bannerProviders.back();
        m_bannerProviders.pop_back();
        if (KIAdWrapper* provider = Provider(id)) {
            provider->ShowInterstitial(0, std::string());
            return;
        }
    }
}

void gcGame::ShowBanner() {
    if (KIAdWrapper* provider = Provider(kAdAdColony)) provider->ShowBanner(std::string());
}

void gcGame::HideBanners() {
    for (int32_t id : {kAdFlurry, kAdIAd})
        if (KIAdWrapper* provider = Provider(id)) provider->Hide(0, std::string());
}

// Without a current player the reward is dropped. The save runs at once and does not wait for the
// next Update.
void gcGame::OnRewarded(int32_t amount, int32_t) {
    gcPlayer* player = CurrentPlayer();
    if (!player) return;
    player->AddStat("money", amount);
    SaveAll();
}

void gcGame::OnFullscreenAdShown(int32_t) {
    HideBanners();
    SetGain("music", 0.0f);
    SetGain("sounds", 0.0f);
}

void gcGame::OnAdShown(int32_t) { HideBanners(); }

void gcGame::OnAdClosed(int32_t providerId) {
    m_gameplay.Resume();
    if (KIAdWrapper* provider = Provider(providerId)) provider->Dismiss();
    ShowMenuBanner();
    ShowBanner();
    gcPlayer* player = CurrentPlayer();
    // Ends the silence set by OnFullscreenAdShown, with the current player's own volumes, or 0.8
    // when there is no player.
    SetGain("music", player ? player->musicVolume : 0.8f);
    SetGain("sounds", player ? player->soundVolume : 0.8f);
}

// Kind 0 is held back during a running level unless "gameplay_ad" is other than 0, kind 2 during
// any running level. Other kinds are ignored.
void gcGame::OnAdReady(int32_t providerId, int32_t kind, int32_t) {
    KIAdWrapper* provider = Provider(providerId);
    if (kind == 0) {
        if (m_gameplay.Running() && m_app.editionSettings.GetInt("gameplay_ad") == 0) return;
        if (provider) provider->Show(0, std::string());
    } else if (kind == 2) {
        if (!m_gameplay.Running() && provider) provider->Show(2, std::string());
    }
}

// A true flag needs no action. Otherwise one more banner provider is asked: an empty list is
// refilled through ShowMenuBanner, and a filled one gives up its last entry even if that provider
// is not found.
void gcGame::OnInterstitialResult(int32_t, bool flag, int32_t) {
    if (flag) return;
    if (m_bannerProviders.empty()) {
        ShowMenuBanner();
        return;
    }
    const int32_t id = m_bannerProviders.back();
    if (KIAdWrapper* provider = Provider(id)) provider->ShowInterstitial(0, std::string());
    m_bannerProviders.pop_back();
}

void gcGame::OnOfferwallAvailable(int32_t value) {
    // The offer wall is a screen of its own: it reads the value when it
    // refreshes.
    if (!FindWindow(gcWindowName::Offerwall)) return;
    m_offerwallValue = value;
    RefreshWindow(gcWindowName::Offerwall);
}

void gcGame::OnGameCenterEvent() {
    // Must be set before the call below, or ShowInterstitial would only mark the request as
    // pending again.
    m_interstitialsAllowed = true;
    if (m_interstitialPending) {
        m_interstitialPending = false;
        ShowInterstitial("start_game");
    }
}

void gcGame::OnGameCenterEventAlt() { OnGameCenterEvent(); }

// Without a player the earlier pairs stay, as the clearing comes after the test. Otherwise there
// are two, score before stars, with an empty id when no leaderboards exist and 0 stars without
// packs.
void gcGame::UpdateLeaderboards() {
    gcPlayer* player = CurrentPlayer();
    if (!player) return;
    m_leaderboardValues.clear();
    const KCLeaderboards* boards = m_context.leaderboards.get();
    m_leaderboardValues.emplace_back(boards ? boards->GetId("Score") : std::string(), player->statistic.GetUInt("money_max"));
    m_leaderboardValues.emplace_back(boards ? boards->GetId("Stars") : std::string(), m_packs ? m_packs->TotalStars() : 0u);
}
