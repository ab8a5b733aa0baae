#pragma once
// The in-game shop ("Shop", type "GG_WINDOW_SHOP"): a paged grid of tiles,
// one per item its pages file lists, and the player's money. Each tile
// shows the catalogue step the player can buy next for its item; a tile
// whose item is used up shows a sold-out marker instead of its buy button.
// Buying takes in-game money when the edition has no in-app layer (the item
// is delivered at once, as the in-app path delivers it), otherwise it goes
// through the in-app provider. A running level pauses while the shop shows.
#include <cstdint>
#include <string>

#include "engine/core/EventBus.h"
#include "engine/windows/Pages.h"
#include "engine/windows/PagesItem.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class KCProperty;
class KCStoreItem;
class KCStringTable;

class gcPagesItem_Shop : public KCPagesItem {
public:
    enum Widget : int32_t { kBuy = 1, kTitle = 2, kAnnotation = 3, kPrice = 4, kImage = 5, kSoldOut = 6 };
    enum State : int32_t { kOnSale = 0, kPriceUnknown = 1, kSoldOutState = 2 };

    std::u16string defaultAnnotation;
    std::string defaultImage;
    std::string itemName;
    int32_t price = 0;
    std::string priceText;
    std::u16string annotation;
    std::string image;
    bool loaded = false;
    bool gameplayOnly = false;
    bool hasEntry = true;
    int32_t state = kOnSale;

    // Labels localised through the services' strings; the catalogue entry,
    // the store and the player through its game.
    gcPagesItem_Shop(const pugi::xml_node& node, int32_t index, const gcScreenServices& services);
    ~gcPagesItem_Shop() override = default;

    void UpdateFromCatalogue();
    void ApplyTexts();
    void SetState(int32_t value);
    void SetBuyEnabled(bool wanted);

    void LoadResources() override;
    void ReleaseResources() override;
    int32_t OnPointerUp(int32_t button) override;
    void Refresh() override;

private:
    const gcScreenServices& m_services;
    const KCStringTable* m_table = nullptr;
};

class gcWindow_Shop : public KCWindow, public gcScreen, public KIPagesDelegate, public KEL::gListener {
public:
    enum Control : int32_t { kClose = 1, kMoney = 2, kRequest = 7, kOfferwall = 9 };

    KCPages pages;

    explicit gcWindow_Shop(const gcScreenServices& services);
    ~gcWindow_Shop() override;

    void Refresh() override;
    KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index) override;
    void OnItemClicked(KCPagesItem* item) override;
    void OnPlayerPropertyChanged(std::string key, KCProperty* property);

    // Money mode: no in-app layer named by the edition.
    static bool MoneyMode(const gcScreenServices& services);
    // Buys the catalogue entry (money mode: at once; in-app mode: through
    // the provider, which the game delivers on success).
    void BuyStoreItem(KCStoreItem& entry);

protected:
    void OnLoad(const pugi::xml_node& element) override;
    void OnShowBegin() override;
    void OnShown() override;
    void OnHidden() override;
    void OnCommand(int32_t id) override;
};
