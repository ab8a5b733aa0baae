/*
 * Fills the labels of two bars from the current player. The lives bar polls: it refreshes when
 * shown, then adds up frame time and refreshes again after each second. The money bar is told: it
 * listens on the event bus from construction to destruction and rewrites its label when the money
 * changes, while its star total is read only at show. Labels are looked up at load, and a bar
 * works without those it doesn't find.
 */
#include "game/screens/Bars.h"

#include "engine/engine/GameContext.h"
#include "engine/core/Hooks.h"
#include "engine/core/Property.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Label.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/PackCatalogue.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ScreenHost.h"

// ---- lives -------------------------------------------------------------------------

void gcWindow_BarHealth::OnGuiLoaded(const pugi::xml_node&) {
    livesLabel = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kLives));
    countdownLabel = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kCountdown));
    // The countdown label's text as loaded is the key of what shows while
    // no life is coming back.
    if (countdownLabel) noCountdownText = Services().Text(WideToUtf8(countdownLabel->text));
}

void gcWindow_BarHealth::Refresh() {
    gcGame* game = Services().Game();
    gcPlayer* player = game ? game->CurrentPlayer() : nullptr;
    // Without a game or a current player both labels keep their last text.
    if (!player) return;
    if (livesLabel) livesLabel->text = IntToWString(player->health.count);
    if (countdownLabel)
        countdownLabel->text = player->health.countdown <= 0.0 ? noCountdownText
                                                               : FormatTime(static_cast<float>(player->health.countdown));
}

void gcWindow_BarHealth::OnTick() {
    refreshTimer += g_EngineHooks.frameStep.load();
    if (refreshTimer < 1.0f) return;
    // The timer restarts from 0 and drops the remainder: 0.7 plus a step of 0.4 gives 1.1,
    // refreshes, and the extra 0.1 is lost.
    refreshTimer = 0.0f;
    Refresh();
}

void gcWindow_BarHealth::OnCommand(int32_t) {
    if (!manager) return;
    if (KCWindow* feedback = manager->Open(gcWindowName::FeedBackHeart, KCShowMode::Animated))
        feedback->onShown.Bind<&gcWindow_BarHealth::OnFeedbackShown>(this);
}

void gcWindow_BarHealth::OnFeedbackShown() {
    if (KCWindow* feedback = manager ? manager->FindShown(gcWindowName::FeedBackHeart) : nullptr) {
        // Unbinding before the hide keeps a later show of the same window from calling back into
        // this bar.
        feedback->onShown.Reset();
        feedback->Hide(KCShowMode::Animated);
    }
}

// The stars of the normal packs, from the screens' catalogue or the
// context's.
static uint32_t NormalPackStars(const gcScreenServices& services) {
    // The host's packs come first, and the context's catalogue counts only when the host has none.
    // With neither, the total is 0.
    if (gcScreenPacks* packs = services.Host().Packs()) {
        uint32_t total = 0;
        for (KCPagesItem* pack : packs->PackTiles(0)) total += packs->PackStars(pack);
        return total;
    }
    KCGameContext* context = services.Context();
    KCPackCatalogue* catalogue = context ? context->packCatalogue.get() : nullptr;
    return catalogue ? static_cast<uint32_t>(catalogue->GetTotalStars()) : 0u;
}

// ---- money -------------------------------------------------------------------------

gcWindow_BarMoney::gcWindow_BarMoney(const gcScreenServices& services) : gcScreen(services) {
    // The handler is registered before the bus knows this listener, so no event can arrive without
    // one.
    RegisterHandler<&gcWindow_BarMoney::OnPlayerPropertyChanged>(gcEventId::PlayerPropertyChanged, this);
    if (KCEventBus* bus = Services().Bus()) bus->AddListener(this);
}

gcWindow_BarMoney::~gcWindow_BarMoney() {
    if (KCEventBus* bus = GetEventBus()) bus->RemoveListener(this);
}

void gcWindow_BarMoney::OnGuiLoaded(const pugi::xml_node&) {
    moneyLabel = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kMoney));
    starsLabel = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kStars));
}

void gcWindow_BarMoney::OnShowBegin() {
    gcGame* game = Services().Game();
    if (starsLabel) {
        starsLabel->text = UIntToWString(NormalPackStars(Services()));
    }
    gcPlayer* player = game ? game->CurrentPlayer() : nullptr;
    // Change events only report later changes, so the starting amount is read from the player
    // here.
    if (moneyLabel && player) moneyLabel->text = Utf8ToWide(player->statistic.GetString("money"));
}

void gcWindow_BarMoney::OnPlayerPropertyChanged(std::string key, KCProperty* property) {
    if (key == "money" && moneyLabel && property) moneyLabel->text = Utf8ToWide(property->text);
}
