#pragma once
// gcGame: the game's central object. It owns the level in play, the player
// template, the own mouse cursor and the purchase overlay; it hears the
// purchase layer, the advertising layer, the player manager and the game
// centre, listens to the settings events of the event bus, routes input and
// "a::b::c" commands, and is the level in play's host.
//
// The pack catalogue and the tutorial are reached through the two small
// interfaces below (gcGamePacks, gcGameTutorial), which the composition root
// hands over; without them the game runs with no packs and no tutorial.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EventBus.h"
#include "engine/core/Property.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/Sprite.h"
#include "engine/windows/Window.h"
#include "game/app/Advertising.h"
#include "game/app/FadeTransition.h"
#include "game/app/GamePlayer.h"
#include "game/app/InApp.h"
#include "game/app/LetterboxBars.h"
#include "game/app/PlayerManager.h"
#include "game/app/SaveQueue.h"
#include "game/app/TextKeys.h"
#include "game/gameplay/Gameplay.h"

class gcApplication;
class KCGameContext;
class KCWindow;
class KCWindowManager;
class KCStoreItem;
class WindowCreatorMap;
struct TrophyValue;
namespace KEL {
class G_TROPHY;
}

// The game-centre notifications; both only allow interstitials.
class KCGameCenter_Delegate {
public:
    virtual ~KCGameCenter_Delegate() = default;
    virtual void OnGameCenterEvent() = 0;
    virtual void OnGameCenterEventAlt() = 0;
};

// One pack as the game's rules see it.
struct gcPackInfo {
    std::string name;
    int32_t group = 0;      // 0 regular, 1 tutorial
    float progress = 0.0f;  // 0 .. 1
    std::string inapp;      // the in-app item that unlocks it, or empty
};

// What the game object asks of the pack catalogue.
class gcGamePacks {
public:
    virtual ~gcGamePacks() = default;
    virtual bool Load(const std::string& packItem) = 0;
    virtual void LoadProgress(KCPlayer* player) = 0;
    virtual void SaveProgress(KCPlayer* player) = 0;
    virtual std::vector<gcPackInfo> Packs() const = 0;
    // Makes the named level (and its pack) current; false when none has it.
    virtual bool SetCurrentLevel(const std::string& level) = 0;
    // The current level's properties ("name", "path", ...), null when none.
    virtual KCPropertyMap* CurrentLevel() = 0;
    virtual std::string CurrentPackBackground() const = 0;
    virtual bool CurrentPackIsTutorial() const = 0;
    // The current level is the first level of the first regular pack.
    virtual bool CurrentLevelIsFirstRegular() const = 0;
    virtual void RecordWin(int32_t stars, float time) = 0;
    virtual uint32_t TotalStars() const = 0;
    virtual uint32_t TotalThreeStars() const = 0;
    // Unlocks the regular packs whose "inapp" is the item; openFirst opens
    // their first level too.
    virtual void UnlockInApp(const std::string& item, bool openFirst) = 0;
    virtual void Unload() {}
};

// What the game object asks of the tutorial manager.
class gcGameTutorial {
public:
    virtual ~gcGameTutorial() = default;
    virtual void Build(const std::string& postfix) = 0;
    virtual void ShowStep(const std::string& level, int32_t step) = 0;
    virtual void LevelClosed() {}
    virtual void Restarted() {}
    virtual void NextStep() {}
    // The step on screen takes back a finished move (all its cells right or
    // not): the level's win and loss rules must not see it.
    virtual bool RejectsMove(bool /*allRight*/) const { return false; }
};

// The results the finish screen shows, kept for it by the game.
struct gcFinishResult {
    bool tutorial = false;
    float time = 0.0f;
    int32_t errors = 0;
    int32_t hintsUsed = 0;
    int32_t money = 0;
};

class gcGame : public KEL::KC_IGP_DELEGATE,
               public KIAdDelegate,
               public KIPlayerManagerDelegate,
               public KCGameCenter_Delegate,
               public gcGameplayHost,
               public KEL::gListener {
public:
    static constexpr const char* kSoundFile = "data/share/main/other sound.xml";
    static constexpr const char* kFontsFile = "data/share/font fonts.xml";
    static constexpr const char* kCursorFile = "data/share/main/other gCursor.xml";
    // The letterbox bars' file, which holds the purchase overlay too.
    static constexpr const char* kDataFile = gcLetterboxBars::kFile;
    static constexpr const char* kAllTrophies = gcTrophyName::AllTrophies;

    // The context's services must outlive the game; the window manager,
    // player manager, trophies and leaderboards are installed when missing.
    // The window manager makes its windows from windowTypes (not owned) for
    // as long as the game lives.
    gcGame(gcApplication& app, KCGameContext& context, const WindowCreatorMap& windowTypes);
    ~gcGame() override;
    gcGame(const gcGame&) = delete;
    gcGame& operator=(const gcGame&) = delete;

    // Services of other libraries (not owned; may stay null).
    void SetPacks(gcGamePacks* packs) { m_packs = packs; }
    void SetTutorial(gcGameTutorial* tutorial) { m_tutorial = tutorial; }
    gcGameTutorial* Tutorial() const { return m_tutorial; }
    // The purchase layer and advertising registry (process-wide by default).
    void SetStore(KCIgpStore* store) { m_store = store; }
    void SetAdRegistry(KCAdRegistry* ads) { m_ads = ads; }
    KCIgpStore* Store() const { return m_store; }

    // ---- set-up and teardown ----
    // Loader thread. False: loading failed; the reason has been shown (a
    // message box, or standard error when headless) and nothing will be
    // saved over the files that were not loaded.
    bool Setup();
    bool PrepareScreens();
    // Saves every file now (pack progress and profiles to "players.xml",
    // the user's "game.xml"). A save of a file that is waiting is this one;
    // see gcSaveQueue.
    void SaveAll() override;
    // SaveAll, answering the names of the files it wrote in the user's
    // folder ("players.xml", "game.xml"); none when nothing was set up or
    // no write went through. Files only: nothing here draws or reaches the
    // window, so it also serves when the display is gone.
    std::vector<std::string> SaveAllFiles();
    // Asks for a save of every file, which the next Update runs after the
    // frame's events: the requests of one frame (and those queued behind a
    // long save) are one save, and the teardown's save takes a request the
    // loop's end left waiting.
    void RequestSaveAll();
    void Teardown();
    // The pack catalogue lets go of its packs (after the windows are gone).
    void UnloadPacks();
    bool SetupFailed() const { return m_setupFailed; }
    const std::string& SetupError() const { return m_setupError; }

    // ---- frame and input ----
    int32_t Update();
    void Render();
    void OnPointerDown(int32_t code);
    void OnPointerUp(int32_t code);
    int32_t OnPointerMove();
    // Focus lost: pauses an unfinished running level and opens "GP_Menu",
    // asks for a save (RequestSaveAll) and mutes. Focus gained: the current
    // player's volumes (0.8 without a player) and the lives due meanwhile.
    void OnFocusLost();
    void OnFocusGained();
    // The loading ended: the system cursor shows unless the current player
    // plays with the game's own; without a player it is hidden.
    void ApplyStartCursor();

    // ---- commands and navigation ----
    void OnCommand(const std::string& text);
    void OnWindowsCommand(std::deque<std::string> parts);
    void ShowPacks();
    void ShowLevels(int32_t mode);
    void ShowTrophies();
    void ShowTutorials();
    void LeaveLevelToMenu();
    void HideListScreensExcept(const std::string& name);
    void HideMenuBars();
    // Hides the menu windows at once; then runs once the first bar has
    // hidden (at once when none was shown).
    void HideMenuForLevel(Closure<> then);
    bool StartLevel(const std::string& level);
    bool ShouldOfferTutorial() const;
    void OnTutorialQuestionAnswer(int32_t answer);
    // Runs work behind "Fade_Transition" (when it is fully shown; at once
    // without that window). The fade hides after the work, or, with
    // gcFadeEnd::ByWork, when the work (or what it started) hides it.
    void RunFadeTransition(Closure<> work, gcFadeEnd end = gcFadeEnd::AfterWork) { m_fade.Run(work, end); }

    // ---- players, lives and trophies ----
    gcPlayer* AddPlayer(const std::u16string& name);
    gcPlayer* CurrentPlayer() const;
    void SpendLife() override;
    void AwardTrophy(const std::string& name);
    void UpdateLevelTrophies() override;
    void RefreshTrophies(gcPlayer* player);
    bool AllOtherTrophiesEarned() const;
    KCStoreItem* FindStoreItem(const std::string& name) const;
    void OnCurrentPlayerChanged(KCPlayerManager* manager, KCPlayer* player) override;
    void OnPlayersLoaded(KCPlayerManager* manager) override;

    // The trophy pop-up's own type belongs to the screens: they give the
    // game this to hand it each awarded trophy before it is queued.
    std::function<void(KEL::G_TROPHY&)> trophyToShow;

    // ---- purchases ----
    bool LoadPurchaseOverlay();
    void OnProductsReady() override;
    void OnPurchaseStarted() override;
    void OnPurchaseEnded(KCIgpItem* item, bool success) override;
    void OnPurchaseSucceeded(KCIgpItem* item) override;
    // Delivers the purchased item once (the answer is not used); the
    // success report calls it at once.
    void DeliverPurchase(int32_t answer);
    // What a bought item brings to the current player, whoever took the
    // payment (the shop's coins or the purchase provider): by the item's
    // name, a shop entry's or an in-app item's. paid is the shop entry the
    // coins bought; without one the shop's next tier of "life" or "error"
    // is delivered. A trophy the item earns is awarded at once, with its
    // bonus and its window.
    void DeliverItem(const std::string& name, const KCStoreItem* paid = nullptr);
    // Asks the provider for the item; refused (false, reported) without a
    // current player, a purchase layer or the item.
    bool Buy(const std::string& itemName);
    bool OverlayShown() const { return m_overlayShown; }
    bool AdsOff() const { return m_template.inappBought; }

    // ---- advertising and leaderboards ----
    void ShowInterstitial(const std::string& placement);
    void ShowMenuBanner();
    void ShowBanner();
    void HideBanners();
    void UpdateLeaderboards();
    void OnRewarded(int32_t amount, int32_t extra) override;
    void OnFullscreenAdShown(int32_t extra) override;
    void OnAdShown(int32_t extra) override;
    void OnAdClosed(int32_t providerId) override;
    void OnAdReady(int32_t providerId, int32_t kind, int32_t extra) override;
    void OnInterstitialResult(int32_t extra, bool flag, int32_t more) override;
    void OnOfferwallAvailable(int32_t value) override;
    // The latest value a provider reported for the offer wall.
    int32_t OfferwallValue() const { return m_offerwallValue; }
    void OnGameCenterEvent() override;
    void OnGameCenterEventAlt() override;
    bool InterstitialPending() const { return m_interstitialPending; }
    // The leaderboard pairs of the latest UpdateLeaderboards (no service
    // receives them).
    const std::vector<std::pair<std::string, uint32_t>>& LeaderboardValues() const { return m_leaderboardValues; }

    // ---- settings events ----
    void OnSoundsVolumeChanged();
    void OnMusicVolumeChanged();
    void OnDisplayModeChanged();
    void OnCursorModeChanged();

    // ---- the level's host ----
    KCPropertyMap* PlayerItems() override;
    KCPropertyMap* PlayerStatistics() override;
    void AddPlayerStat(const std::string& key, int32_t n) override;
    void ResetPlayerStat(const std::string& key) override;
    int32_t PlayerLives() const override;
    float PlayerMusicVolume() const override;
    KCPropertyMap* CurrentLevel() override;
    std::string PackBackground() const override;
    bool IsTutorialPack() const override;
    void RecordWin(int32_t stars, float time) override;
    void SetFinishResult(bool tutorial, float time, int32_t errors, int32_t hintsUsed, int32_t money) override;
    void ShowFinish() override;
    void UpdateHintTrophy(int32_t hintUse) override;
    bool AskConfirm(const gcConfirmRequest& request) override;
    void LeaveToLevels(bool toShop) override;
    bool SecondChanceAvailable() const override;
    std::u16string SecondChancePrice() const override;
    void BuySecondChance() override;
    void TutorialLevelClosed() override;
    void TutorialRestarted() override;
    void TutorialNextStep() override;
    bool TutorialRejectsMove(bool allRight) override;
    void SaveBeforeFatalError() override;

    // ---- read access ----
    gcGameplay& Gameplay() { return m_gameplay; }
    gcPlayer& Template() { return m_template; }
    KCSpriteHolder& Cursor() { return m_cursor; }
    bool CursorVisible() const { return m_cursorVisible; }
    const gcFinishResult& FinishResult() const { return m_finish; }
    KCIgpItem* PurchasedItem() const { return m_purchasedItem; }
    KEL::G_ANIMATION& OverlayAnimation() { return m_overlayAnimation; }
    KEL::G_SPRITE& OverlayBackground() { return m_overlayBackground; }
    KCWindowManager& Windows() const { return *m_windows; }
    KCPlayerManager& Players() const { return *m_players; }
    // Saves done since construction (each counts once, however many
    // requests it took in).
    int32_t SaveCount() const { return m_saveCount; }

    // A created window of that name when it is of type T, else null (a
    // window of another type is reported on standard error).
    template <class T>
    T* FindWindowAs(const std::string& name) const {
        KCWindow* w = FindWindow(name);
        T* typed = dynamic_cast<T*>(w);
        if (w && !typed) ReportWrongType(name);
        return typed;
    }
    KCWindow* FindWindow(const std::string& name) const;

private:
    bool FailSetup(const std::string& why);
    void ReleaseWindowNow(KCWindow& window, bool evenWhenAnimating);
    void RefreshAllWindows();
    void RefreshWindow(const std::string& name);
    void OpenAtOnce(const std::string& name);
    void HideIfShown(const std::string& name, KCShowMode mode);
    void SetGain(const std::string& group, float gain);
    void SetSystemCursorVisible(bool show);
    void ApplyPlayerCursor(bool gameCursor);
    bool IsMobile() const;
    const std::string& Edition(const std::string& key) const;
    bool UpdateAndAward(const std::string& trophy, const TrophyValue& value);
    void GiveItem(gcPlayer& player, const std::string& name, const KCStoreItem* paid);
    // The coin trophies against the most money held: read before each, as
    // the bonus of the one before may raise it.
    void UpdateMoneyTrophies();
    uint32_t Statistic(const std::string& key) const;
    KIAdWrapper* Provider(int32_t id) const;
    void Shuffle(std::vector<int32_t>& ids);
    void ReportWrongType(const std::string& name) const;
    void OnConfirmAnswer(int32_t answer);
    void OnConfirmShown();
    void ShowLevelsBehindFade();
    void ShowLevelsAndShopBehindFade();
    static void OnStatistic(void* self, const std::string& key, KCProperty* property);

    gcApplication& m_app;
    KCGameContext& m_context;
    KCWindowManager* m_windows = nullptr;
    KCPlayerManager* m_players = nullptr;
    gcGamePacks* m_packs = nullptr;
    gcGameTutorial* m_tutorial = nullptr;
    KCIgpStore* m_store = nullptr;
    KCAdRegistry* m_ads = nullptr;

    gcGameplay m_gameplay;
    // Installed in the level's controls seam; goes before the level.
    std::unique_ptr<gcGameplayControls> m_controlSet;
    KCSpriteHolder m_cursor;
    bool m_cursorVisible = true;
    gcPlayer m_template;
    bool m_overlayShown = false;
    bool m_purchaseSucceeded = false;
    bool m_interstitialsAllowed = false;
    bool m_interstitialPending = false;
    KEL::G_ANIMATION m_overlayAnimation;
    KEL::G_SPRITE m_overlayBackground;
    bool m_overlayLoaded = false;
    std::vector<int32_t> m_interstitialProviders;
    std::vector<int32_t> m_bannerProviders;
    KCIgpItem* m_purchasedItem = nullptr;
    bool m_deliveryPending = false;

    bool m_setupDone = false;
    bool m_setupFailed = false;
    std::string m_setupError;
    int32_t m_saveCount = 0;
    gcSaveQueue m_saves;
    KCPropertyMap m_itemsView;
    gcFinishResult m_finish;

    // The one confirm question of the level that is open.
    gcConfirmRequest m_confirm;
    // The hidden callback of the bar that HideMenuForLevel hides; it fires
    // once, and a new request or its firing takes it off the bar.
    Closure<> m_levelStart;
    KCWindow* m_levelStartBar = nullptr;
    void OnMenuBarHidden();
    gcFadeTransition m_fade;

    std::vector<std::pair<std::string, uint32_t>> m_leaderboardValues;
    int32_t m_offerwallValue = 0;
};
