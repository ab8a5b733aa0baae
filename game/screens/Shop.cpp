/*
 * Turns store catalogue entries into shop tiles and carries out purchases. The window fills its
 * pages from an XML file and creates a tile for each item asked of it; a tile looks its item up in
 * the catalogue, derives price, texts and a state, and pushes them into its widgets. Window
 * refreshes run on showing and on money changes, and in money mode they add an affordability check
 * after the tile's own update. A click looks the entry up again and leads to BuyStoreItem, which
 * either subtracts money and delivers or asks the provider to purchase.
 */
#include "game/screens/Shop.h"

#include <cstdio>

#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/Image.h"
#include "engine/gui/Label.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/StringTable.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/InApp.h"
#include "game/app/Store.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"
#include "game/app/TextKeys.h"

namespace {

gcPlayer* CurrentPlayer(const gcScreenServices& services) {
    gcGame* game = services.Game();
    return game ? game->CurrentPlayer() : nullptr;
}

bool LevelRunning(const gcScreenServices& services) {
    gcGame* game = services.Game();
    return game && game->Gameplay().Running();
}

KCIgpStore* Store(const gcScreenServices& services) {
    gcGame* game = services.Game();
    return game ? game->Store() : nullptr;
}

// Without a string table the key itself becomes the text, so a label shows its key instead of
// going blank.
std::u16string TableText(const KCStringTable* table, const std::string& key) {
    return table ? table->GetText(key) : Utf8ToWide(key);
}

}  // namespace

// ---- tiles -------------------------------------------------------------------------

gcPagesItem_Shop::gcPagesItem_Shop(const pugi::xml_node& node, int32_t index, const gcScreenServices& services)
    : KCPagesItem(node, index, services.Strings()), m_services(services), m_table(services.Strings()) {
    // The type attribute is the key for the catalogue lookup, for the title text and for the
    // special cases in SetBuyEnabled.
    itemName = node.attribute("type").value();
    const char first = node.attribute("gameplayonly").value()[0];
    // Only the first character decides: "1", "true" and "Yes" switch the flag on. A missing
    // attribute reads as an empty string, whose first character is the terminator, so the flag
    // stays off.
    gameplayOnly = first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    // The layout's own text and picture are saved before UpdateFromCatalogue overwrites the
    // widgets. They are what a tile falls back to when the catalogue has no entry for its item.
    if (gui) {
        if (auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(gui->root->FindById(kAnnotation)))
            defaultAnnotation = label->text;
        if (auto* picture = dynamic_cast<KEL::KC_GUI_IMAGE*>(gui->root->FindById(kImage)))
            defaultImage = picture->animation->textureName;
    }
    UpdateFromCatalogue();
}

// Recomputes the tile's fields from the catalogue, then pushes them out in a fixed order: hasEntry
// first, then texts, then state. SetState ends in SetBuyEnabled, which reads hasEntry, so setting
// the flag later would judge the button by the previous entry.
void gcPagesItem_Shop::UpdateFromCatalogue() {
    gcGame* game = m_services.Game();
    KCStoreItem* entry = game ? game->FindStoreItem(itemName) : nullptr;
    int32_t next = kOnSale;
    if (entry) {
        annotation = TableText(m_table, entry->GetString("annotation"));
        price = entry->GetInt("price");
        priceText = IntToString(price);
        image = entry->GetString("image");
        const std::string& inapp = entry->GetString("inapp");
        // In in-app mode an entry with a product shows the store's price once the item is
        // available. Until then the tile shows the loading text and stays in kPriceUnknown, which
        // keeps its buy button disabled. An entry with an empty "inapp" keeps its catalogue price
        // and stays on sale.
        if (!gcWindow_Shop::MoneyMode(m_services) && !inapp.empty()) {
            KCIgpStore* store = Store(m_services);
            KCIgpItem* item = store ? store->FindItem(inapp) : nullptr;
            if (item && item->available) {
                priceText = item->shownPrice;
            } else {
                priceText = WideToUtf8(TableText(m_table, gcTextKey::PriceLoading));
                next = kPriceUnknown;
            }
        }
    } else {
        annotation = defaultAnnotation;
        price = 0;
        priceText.clear();
        image = defaultImage;
        next = kSoldOutState;
    }
    hasEntry = entry != nullptr;
    ApplyTexts();
    SetState(next);
}

// An empty annotation or image leaves the widget as it was. The price is written even when empty,
// so that a sold-out tile loses its old price.
void gcPagesItem_Shop::ApplyTexts() {
    if (!gui) return;
    KEL::KC_GUI_OBJECT* root = gui->root.get();
    if (auto* title = dynamic_cast<KEL::KC_GUI_WLABEL*>(root->FindById(kTitle)))
        title->text = TableText(m_table, itemName);
    if (auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(root->FindById(kAnnotation)); label && !annotation.empty())
        label->text = annotation;
    if (auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(root->FindById(kPrice))) label->text = Utf8ToWide(priceText);
    if (auto* picture = dynamic_cast<KEL::KC_GUI_IMAGE*>(root->FindById(kImage)); picture && !image.empty())
        picture->SetTexture(image);
}

// The state is stored even without a GUI, since the window's Refresh reads it. The buy button is
// hidden only when sold out; with an unknown price it stays visible but disabled.
void gcPagesItem_Shop::SetState(int32_t value) {
    state = value;
    if (!gui) return;
    KEL::KC_GUI_OBJECT* root = gui->root.get();
    const bool soldOut = value == kSoldOutState;
    if (KEL::KC_GUI_OBJECT* marker = root->FindById(kSoldOut)) marker->SetVisible(soldOut);
    if (KEL::KC_GUI_OBJECT* buy = root->FindById(kBuy)) buy->SetVisible(!soldOut);
    if (KEL::KC_GUI_OBJECT* picture = root->FindById(kImage)) picture->SetVisible(true);
    SetBuyEnabled(value == kOnSale);
}

// The button is enabled when the caller wants it, the catalogue has an entry, a gameplay-only item
// has a running level, and the item's own rule agrees. Passing true is therefore a request, not a
// guarantee. Without a player or a buy button nothing changes.
void gcPagesItem_Shop::SetBuyEnabled(bool wanted) {
    gcPlayer* player = CurrentPlayer(m_services);
    auto* buy = gui ? dynamic_cast<KEL::KC_GUI_BUTTON5*>(gui->root->FindById(kBuy)) : nullptr;
    if (!buy || !player) return;
    const bool allowedHere = !gameplayOnly || LevelRunning(m_services);
    bool itemAllowed = true;
    if (itemName == "refill_hint") {
        gcGame* game = m_services.Game();
        itemAllowed = game && game->Gameplay().CanRefillHints();
    } else if (itemName == "life_refill") {
        itemAllowed = player->health.Update();
    }
    if (wanted && hasEntry && allowedHere && itemAllowed)
        buy->ResetState();
    else
        buy->SetState(KEL::KC_GUI_BUTTON5::Disabled);
}

// The loaded flag makes loading and releasing happen in pairs: a second load or a release without
// a load does nothing. Texts go first, so the picture chosen by ApplyTexts is set before the base
// class loads.
void gcPagesItem_Shop::LoadResources() {
    if (!gui || loaded) return;
    ApplyTexts();
    KCPagesItem::LoadResources();
    loaded = true;
}

void gcPagesItem_Shop::ReleaseResources() {
    if (!loaded) return;
    KCPagesItem::ReleaseResources();
    loaded = false;
}

// Gives the stop result for a release on the buy button; a release elsewhere on the tile gives 0.
int32_t gcPagesItem_Shop::OnPointerUp(int32_t button) {
    (void)button;
    if (!gui) return 0;
    KEL::KCGuiEvent* event = gui->root->DispatchPointerUp();
    gui->lastEvent = event;
    return event && event->id == kBuy ? KEL::kResultStop : 0;
}

void gcPagesItem_Shop::Refresh() {
    UpdateFromCatalogue();
    if (loaded) {
        // A changed picture is loaded again.
        ReleaseResources();
        // Works only because ReleaseResources has just cleared the loaded flag; otherwise
        // LoadResources would return at once.
        LoadResources();
    }
}

// ---- the shop window ---------------------------------------------------------------

gcWindow_Shop::gcWindow_Shop(const gcScreenServices& services) : gcScreen(services) {
    // The delegate is set here, before OnLoad fills the pages, because tiles come from this
    // window's CreateItem.
    pages.delegate = this;
    pages.transform.parent = &Transform();
    RegisterHandler<&gcWindow_Shop::OnPlayerPropertyChanged>(gcEventId::PlayerPropertyChanged, this);
    if (KCEventBus* bus = Services().Bus()) bus->AddListener(this);
}

gcWindow_Shop::~gcWindow_Shop() {
    // The pages object is a member that guiBots holds without owning, so it is taken out before
    // the member is destroyed.
    guiBots.Remove(&pages);
    if (KCEventBus* bus = GetEventBus()) bus->RemoveListener(this);
}

// An empty "inapp" edition setting means in-game money, and so does having no application at all.
bool gcWindow_Shop::MoneyMode(const gcScreenServices& services) {
    gcApplication* app = services.App();
    return !app || app->editionSettings.GetString("inapp").empty();
}

void gcWindow_Shop::OnLoad(const pugi::xml_node& element) {
    const pugi::xml_node node = element.child("gPages");
    if (!node) return;
    const std::string file = node.attribute("file").value();
    if (KCDocumentRef doc = ResourceDocument(file)) {
        pages.LoadNode(doc->first_child(), Services().Strings());
    } else {
        // An unreadable pages file gives an empty shop, not a failed start.
        ErrorLine("window \"%s\": pages file \"%s\" could not be read", EscapedForLine(name).c_str(),
                  EscapedForLine(file).c_str());
    }
    // Swipes turn the pages on mobile platforms only.
    pages.slide.enabled = Services().Host().IsMobile() ? 1 : 0;
    guiBots.Add(&pages, KEL::KCOwnership::NotOwned);
}

// The window keeps no pointer to the new tile; it reaches tiles later through pages.ItemAt.
KCPagesItem* gcWindow_Shop::CreateItem(const pugi::xml_node& node, int32_t index) {
    return new gcPagesItem_Shop(node, index, Services());
}

void gcWindow_Shop::OnShowBegin() {
    if (gcGame* game = Services().Game()) game->OnCommand("gameplay::pause");
    Refresh();
    if (KCEventBus* bus = Services().Bus()) bus->Post(gcEventId::ShopOpening);
}

void gcWindow_Shop::OnShown() {
    if (KCEventBus* bus = Services().Bus()) bus->Post(gcEventId::ShopOpened, true);
}

void gcWindow_Shop::OnHidden() {
    // Outside a level there is nothing to resume. Past this check the game pointer cannot be null,
    // as LevelRunning has tested it.
    if (!LevelRunning(Services())) return;
    gcGame* game = Services().Game();
    // Over the pause menu the level stays paused.
    if (!(manager && manager->FindShown(gcWindowName::GameMenu))) {
        game->OnCommand("gameplay::resume");
        if (KCEventBus* bus = Services().Bus()) bus->Post(gcEventId::ShopClosed, true);
    }
    // Runs for a running level whether or not the pause menu is up: a positive "refill_hint" count
    // is set to zero, while its map entry stays.
    gcPlayer* player = CurrentPlayer(Services());
    if (player) {
        auto it = player->items.find("refill_hint");
        if (it != player->items.end() && it->second > 0) it->second = 0;
    }
}

void gcWindow_Shop::OnCommand(int32_t id) {
    switch (id) {
    case kClose:
        if (shown) Hide(KCShowMode::Animated);
        break;
    case kRequest:
        if (!MoneyMode(Services())) {
            if (KCIgpStore* store = Store(Services()); store && store->Provider()) store->Provider()->Request();
        }
        break;
    case kOfferwall:
        if (manager) manager->Open(gcWindowName::Offerwall, KCShowMode::Animated);
        break;
    default:
        break;
    }
}

// Does nothing without a player. The order inside the loop matters: tile->Refresh enables the
// button by the tile's own rules, and the money check then narrows that. With 300 money, a tile
// priced 300 stays enabled and one priced 500 is disabled. Sold-out tiles skip the check.
void gcWindow_Shop::Refresh() {
    gcPlayer* player = CurrentPlayer(Services());
    if (!player) return;
    if (auto* label = dynamic_cast<KEL::KC_GUI_WLABEL*>(FindWidget(kMoney)))
        label->text = Utf8ToWide(player->statistic.GetString("money"));
    const int32_t money = player->statistic.GetInt("money");
    const bool moneyMode = MoneyMode(Services());
    for (std::size_t i = 0; i < pages.ItemCount(); ++i) {
        auto* tile = dynamic_cast<gcPagesItem_Shop*>(pages.ItemAt(i));
        if (!tile) continue;
        tile->Refresh();
        if (moneyMode && tile->state == gcPagesItem_Shop::kOnSale) tile->SetBuyEnabled(tile->price <= money);
    }
}

void gcWindow_Shop::OnItemClicked(KCPagesItem* item) {
    auto* tile = dynamic_cast<gcPagesItem_Shop*>(item);
    gcGame* game = Services().Game();
    if (!tile || !game) return;
    // The entry is looked up at the click rather than kept in the tile, so the purchase uses what
    // the catalogue returns now.
    if (KCStoreItem* entry = game->FindStoreItem(tile->itemName)) BuyStoreItem(*entry);
}

void gcWindow_Shop::OnPlayerPropertyChanged(std::string key, KCProperty*) {
    if (key == "money") Refresh();
}

// Checks the money itself and does not rely on the button being disabled. In in-app mode it
// returns after handing the product to the provider, with no money taken here.
void gcWindow_Shop::BuyStoreItem(KCStoreItem& entry) {
    gcGame* game = Services().Game();
    gcPlayer* player = CurrentPlayer(Services());
    if (!game || !player) return;
    const std::string name = entry.GetString("name");
    if (!MoneyMode(Services())) {
        KCIgpStore* store = Store(Services());
        KCIgpItem* item = store ? store->FindItem(entry.GetString("inapp")) : nullptr;
        // The game shows its overlay and delivers on the provider's success.
        if (item && item->available && store->Provider()) store->Provider()->Purchase(item->productId);
        return;
    }
    const int32_t price = entry.GetInt("price");
    if (player->statistic.GetInt("money") < price) return;
    // Paid before the delivery, so that the bonus of a trophy the item
    // earns is added to what the purchase leaves.
    player->SubtractStat("money", price);
    game->DeliverItem(name, &entry);
    game->SaveAll();
}
