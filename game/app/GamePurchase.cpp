// The purchase flow: the overlay that covers the game while a purchase
// runs, and the delivery of what was bought, the one the shop's coin
// purchases use too.
//
// A purchase is delivered as soon as the provider reports success, and saved
// at once: the "purchase_success" window only tells the player, so closing
// it any way (or not having it) loses nothing.
#include <cstdio>

#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/ResourceManager.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/Store.h"
#include "game/app/Trophies.h"
#include "game/app/TextKeys.h"
#include "game/gameplay/WindowNames.h"

namespace {
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}  // namespace

bool gcGame::LoadPurchaseOverlay() {
    if (m_app.editionSettings.GetString("inapp").empty()) return true;
    KCDocumentRef doc = ResourceDocument(kDataFile);
    if (!doc) return false;
    const pugi::xml_node purchase = doc->document_element().child("purchase");
    if (!purchase) return false;
    m_overlayAnimation.LoadXml(purchase.child("animation"));
    m_overlayBackground.LoadXml(purchase.child("background"));
    m_overlayBackground.LoadResources();
    m_overlayAnimation.LoadResources();
    m_overlayLoaded = true;
    return true;
}

bool gcGame::Buy(const std::string& itemName) {
    if (!CurrentPlayer()) {
        // Nothing would tick the provider, so the overlay would never go.
        ErrorLine("purchase of \"%s\" refused: no current player", EscapedForLine(itemName).c_str());
        return false;
    }
    KCIgpItem* item = m_store ? m_store->FindItem(itemName) : nullptr;
    if (!item || !m_store->Provider()) {
        ErrorLine("purchase of \"%s\" refused: no such in-app item", EscapedForLine(itemName).c_str());
        return false;
    }
    m_store->Provider()->Purchase(item->productId);
    return true;
}

void gcGame::OnProductsReady() { RefreshWindow(gcWindowName::Shop); }

void gcGame::OnPurchaseStarted() {
    if (!CurrentPlayer()) {
        // Refused: without a player the provider is not ticked and the
        // overlay would wait forever.
        ErrorLine("purchase ignored: no current player");
        return;
    }
    m_overlayShown = true;
    KEL::G_ANIMATION& a = m_overlayAnimation;
    a.playing = true;
    a.step = 1;
    a.startDelay = 0.0f;
    a.SetFrame(a.reverese ? 0 : a.frameCount - 1);
    m_purchaseSucceeded = false;
}

void gcGame::OnPurchaseSucceeded(KCIgpItem* item) {
    if (!CurrentPlayer()) return;
    m_purchasedItem = item;
    m_purchaseSucceeded = true;
    m_deliveryPending = true;
    DeliverPurchase(0);
    m_windows->Open(gcWindowName::PurchaseSuccess, KCShowMode::Animated);
    RefreshAllWindows();
    if (!m_template.inappBought) {
        m_template.inappBought = true;
        HideBanners();
    }
    SaveAll();
}

void gcGame::OnPurchaseEnded(KCIgpItem* item, bool success) {
    m_overlayShown = false;
    m_overlayAnimation.playing = false;
    if (item && !success && item->name == "second_chance") {
        // The question comes back; it is the only one the player sees.
        if (m_gameplay.AskSecondChanceAgain()) return;
    }
    if (m_purchaseSucceeded) return;
    m_windows->Open(gcWindowName::PurchaseFail, KCShowMode::Animated);
}

void gcGame::DeliverPurchase(int32_t) {
    gcPlayer* player = CurrentPlayer();
    if (!m_purchasedItem || !player || !m_deliveryPending) {
        RefreshWindow(gcWindowName::Shop);
        return;
    }
    // Delivered once: a second report or call finds nothing to give.
    m_deliveryPending = false;
    DeliverItem(m_purchasedItem->name);
}

void gcGame::DeliverItem(const std::string& name, const KCStoreItem* paid) {
    if (gcPlayer* player = CurrentPlayer()) GiveItem(*player, name, paid);
    // The shop shows what is left to buy, whatever was delivered.
    RefreshWindow(gcWindowName::Shop);
}

void gcGame::GiveItem(gcPlayer& player, const std::string& name, const KCStoreItem* paid) {
    // The count the entry grants; -1 changes none.
    const auto grant = [&player](const std::string& item, const KCStoreItem& entry) {
        if (entry.GetValue() >= 0) player.items[item] = entry.GetValue();
    };
    if (StartsWith(name, "pack")) {
        if (m_packs) m_packs->UnlockInApp(name, m_app.editionSettings.GetInt("unlock_pack_immediately") != 0);
        return;
    }
    std::string command = name;
    if (name == "life_refill") {
        player.health.RefillAll();
    } else if (StartsWith(name, "life")) {
        const KCStoreItem* tier = paid ? paid : FindStoreItem("life");
        if (!tier) return;
        grant("life", *tier);
        player.health.RefillAll();
        command = "life";
        TrophyValue v;
        v.intValue = player.GetItemCount("life");
        UpdateAndAward(gcTrophyName::LivesBought, v);
    } else if (StartsWith(name, "error")) {
        const KCStoreItem* tier = paid ? paid : FindStoreItem("error");
        if (!tier) return;
        grant("error", *tier);
        command = "error";
    } else if (name == "second_chance") {
        command = "secondchance";
    } else if (paid) {
        grant(name, *paid);
    }
    // The level in play takes over what it uses (more hints, the error
    // limit, the second chance); a tutorial step may wait for the purchase.
    OnCommand("gameplay::buy::" + command);
    // The life the lost level took comes back with the chance.
    if (name == "second_chance") player.health.GainLife();
    // A trophy's bonus may have raised the most money held.
    UpdateMoneyTrophies();
}

// ---- the level's host: the second chance -------------------------------------------

bool gcGame::SecondChanceAvailable() const {
    const KCIgpItem* item = m_store ? m_store->FindItem("second_chance") : nullptr;
    return item && item->available && CurrentPlayer();
}

std::u16string gcGame::SecondChancePrice() const {
    const KCIgpItem* item = m_store ? m_store->FindItem("second_chance") : nullptr;
    return item ? Utf8ToWide(item->shownPrice) : std::u16string();
}

void gcGame::BuySecondChance() { Buy("second_chance"); }
