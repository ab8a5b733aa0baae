/*
 * Turns the item elements of an XML node into the store's items and runs purchases on them through
 * a provider. The store owns the provider and gives it a pointer back to itself; the provider
 * finds items there and reports to the store's delegate. In the test provider a purchase is a
 * sleep on the provider's own task list: Purchase adds it, Update ticks it, and its end reaches
 * Complete through OnSleepDone. Without calls to Update a purchase therefore stays pending.
 */
#include "game/app/InApp.h"

#include <tuple>

#include "engine/core/Callback.h"
#include "engine/core/TextUtils.h"
#include "engine/tasks/Tweens.h"

std::string IgpDefaultAppKey(const KCPropertyMap& settings) { return settings.GetString(kIgpAppKeySetting); }

int32_t ParseIgpItemType(const std::string& text) {
    // The empty text becomes '\0', which matches no letter, so an item without a "type" attribute
    // ends as Other.
    const char c = text.empty() ? '\0' : text[0];
    if (c == 'C' || c == 'c') return KCIgpItem::Consumable;
    if (c == 'N' || c == 'n') return KCIgpItem::NonConsumable;
    return KCIgpItem::Other;
}

const char* IgpItemTypeName(int32_t type) {
    if (type == KCIgpItem::Consumable) return "CONSUMABLE";
    if (type == KCIgpItem::NonConsumable) return "NON_CONSUMABLE";
    return "";
}

namespace KEL {

bool KC_IGP_WRAPPER_I::Init(const std::string& key, void*, KCIgpStore* store) {
    m_appKey = key;
    m_store = store;
    return true;
}

KC_IGP_WRAPPER_TEST::KC_IGP_WRAPPER_TEST(KCIgpStore* store) : KC_IGP_WRAPPER_I(store) {
    // The callback carries this object's address, which stays right because the base class forbids
    // copying.
    std::tie(m_completion.userValue, m_completion.function) =
        KCBindMember<KCCallback::Function, &KC_IGP_WRAPPER_TEST::OnSleepDone>(this);
}

// The task list deletes the pending sleep without firing it.
KC_IGP_WRAPPER_TEST::~KC_IGP_WRAPPER_TEST() = default;

void KC_IGP_WRAPPER_TEST::RequestProducts() {
    if (!m_store) return;
    for (KCIgpItem& item : m_store->items) {
        item.available = true;
        item.price = 0.0;
        item.priceText = FloatToString(0.0f);
        item.shownPrice = "TEST";
    }
    if (m_store->delegate) m_store->delegate->OnProductsReady();
}

void KC_IGP_WRAPPER_TEST::Purchase(const std::string& productId) {
    // The game blocks input while a purchase runs; a second request (from
    // code) would otherwise report the first purchase under the second item.
    if (!m_store || m_purchased) return;
    // The pointer is kept until the sleep ends. Items may be appended meanwhile, since push_back
    // on a deque leaves its elements where they are.
    KCIgpItem* item = m_store->FindByProductId(productId);
    if (!item || !m_store->delegate) return;
    m_purchased = item;
    // m_purchased is already set here, so a Purchase made from inside this handler returns at the
    // guard above.
    m_store->delegate->OnPurchaseStarted();
    m_tasks.Add(new KC_BOT_SLEEP(kPurchaseSeconds, nullptr, &m_completion));
}

void KC_IGP_WRAPPER_TEST::Update() { m_tasks.Tick(); }

int32_t KC_IGP_WRAPPER_TEST::OnSleepDone() {
    Complete();
    return 0;
}

void KC_IGP_WRAPPER_TEST::Complete() {
    // Let go of the item before reporting, so that a purchase the delegate
    // starts from its handlers is not cleared behind it.
    KCIgpItem* item = m_purchased;
    m_purchased = nullptr;
    KC_IGP_DELEGATE* delegate = m_store ? m_store->delegate : nullptr;
    if (!delegate) return;
    // Success comes first and names the item; the closing OnPurchaseEnded gets null, so a delegate
    // must take the item from this call.
    delegate->OnPurchaseSucceeded(item);
    delegate->OnPurchaseEnded(nullptr, true);
}

}  // namespace KEL

KCIgpStore::KCIgpStore() : m_provider(std::make_unique<KEL::KC_IGP_WRAPPER_TEST>(this)) {}

KCIgpStore::~KCIgpStore() { m_provider.reset(); }

KCIgpStore& KCIgpStore::Instance() {
    static KCIgpStore store;
    return store;
}

// The old provider is destroyed together with its pending sleep, so a running purchase ends
// without a report. Init is called by Load, not here.
void KCIgpStore::SetProvider(std::unique_ptr<KEL::KC_IGP_WRAPPER_I> provider) { m_provider = std::move(provider); }

bool KCIgpStore::Load(const pugi::xml_node& root, const std::string& defaultKey, void* nativeWindow) {
    if (!root) return false;
    for (pugi::xml_node node : root.children("item")) {
        KCIgpItem item;
        item.name = node.attribute("name").as_string();
        item.productId = node.attribute("product_id").as_string();
        item.type = ParseIgpItemType(node.attribute("type").as_string());
        items.push_back(item);
    }
    // The items must be in the store by now, because RequestProducts walks them to set price and
    // availability. A second Load appends to those of the first.
    if (!m_provider) return true;
    const pugi::xml_attribute key = root.attribute("app_key");
    const bool ok = m_provider->Init(key ? std::string(key.as_string()) : defaultKey, nativeWindow, this);
    if (ok) m_provider->RequestProducts();
    return ok;
}

KCIgpItem* KCIgpStore::FindItem(const std::string& name) {
    for (KCIgpItem& item : items)
        if (item.name == name) return &item;
    return nullptr;
}

KCIgpItem* KCIgpStore::FindByProductId(const std::string& productId) {
    // Of several items with the same identifier, the first in file order is the one found.
    for (KCIgpItem& item : items)
        if (item.productId == productId) return &item;
    return nullptr;
}
