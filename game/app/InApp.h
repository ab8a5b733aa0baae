#pragma once
// The in-app purchase layer: the store of in-app items named by the
// edition's in-app file, one purchase provider behind KC_IGP_WRAPPER_I, and
// the delegate (the game object) that hears what the provider reports.
//
// The provider of this platform is KC_IGP_WRAPPER_TEST: every item is
// offered at price 0, shown as "TEST", and a purchase succeeds after 2.0 s
// of the frames in which the game ticks the provider. One purchase runs at a
// time; a purchase asked for while one runs starts nothing.
//
// The application key comes from the in-app file's "app_key", or else from
// a deployment setting (kIgpAppKeySetting) that is empty unless a
// deployment sets it: the program carries no key of its own.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Callback.h"
#include "engine/core/Property.h"
#include "engine/tasks/Task.h"

// The setting that holds the default application key (empty by default).
inline constexpr const char* kIgpAppKeySetting = "inapp_app_key";
// The default application key from the settings: kIgpAppKeySetting, or the
// empty text when it is not set.
std::string IgpDefaultAppKey(const KCPropertyMap& settings);

struct KCIgpItem {
    enum Type : int32_t { Consumable = 0, NonConsumable = 1, Other = 2 };

    bool available = false;  // confirmed by the provider
    int32_t type = Other;
    std::string name;        // the name shop entries and packs use ("inapp")
    std::string productId;   // the provider's identifier
    std::string shownPrice;  // what the shop tile shows
    std::string priceText;
    double price = 0.0;
};

// First character "C"/"c" consumable, "N"/"n" non-consumable, else other.
int32_t ParseIgpItemType(const std::string& text);
// "CONSUMABLE", "NON_CONSUMABLE", or the empty text for other.
const char* IgpItemTypeName(int32_t type);

class KCIgpStore;

namespace KEL {

class KC_IGP_DELEGATE {
public:
    virtual ~KC_IGP_DELEGATE() = default;
    virtual void OnProductsReady() = 0;
    virtual void OnPurchaseStarted() = 0;
    virtual void OnPurchaseEnded(KCIgpItem* item, bool success) = 0;
    virtual void OnPurchaseSucceeded(KCIgpItem* item) = 0;
};

class KC_IGP_WRAPPER_I {
public:
    explicit KC_IGP_WRAPPER_I(KCIgpStore* store = nullptr) : m_store(store) {}
    KC_IGP_WRAPPER_I(const KC_IGP_WRAPPER_I&) = delete;
    KC_IGP_WRAPPER_I& operator=(const KC_IGP_WRAPPER_I&) = delete;
    virtual ~KC_IGP_WRAPPER_I() = default;

    // Keeps the key and the store; true.
    virtual bool Init(const std::string& key, void* nativeWindow, KCIgpStore* store);
    virtual void RequestProducts() {}
    virtual void Request() {}
    virtual void Purchase(const std::string& productId) { (void)productId; }
    virtual void Draw() {}
    virtual void Update() {}

    KCIgpStore* Store() const { return m_store; }
    const std::string& AppKey() const { return m_appKey; }

protected:
    KCIgpStore* m_store = nullptr;
    std::string m_appKey;
};

class KC_IGP_WRAPPER_TEST : public KC_IGP_WRAPPER_I {
public:
    static constexpr float kPurchaseSeconds = 2.0f;

    explicit KC_IGP_WRAPPER_TEST(KCIgpStore* store);
    ~KC_IGP_WRAPPER_TEST() override;

    // Every item available at 0, shown as "TEST"; then OnProductsReady.
    void RequestProducts() override;
    // Reports started at once and completes after kPurchaseSeconds of
    // Update calls; nothing for an unknown id, without a delegate, or while
    // a purchase runs.
    void Purchase(const std::string& productId) override;
    // Ticks the provider's own task list once (on the global frame step).
    void Update() override;

    KCIgpItem* PurchasedItem() const { return m_purchased; }
    bool Purchasing() const { return m_purchased != nullptr; }

private:
    int32_t OnSleepDone();
    void Complete();

    KCIgpItem* m_purchased = nullptr;
    KCBotList m_tasks;
    KCCallback m_completion;
};

}  // namespace KEL

class KCIgpStore {
public:
    // A store with the test provider.
    KCIgpStore();
    KCIgpStore(const KCIgpStore&) = delete;
    KCIgpStore& operator=(const KCIgpStore&) = delete;
    // The provider goes before the items it may point to.
    ~KCIgpStore();

    // The process-wide store, made on first use and destroyed at exit.
    static KCIgpStore& Instance();

    // Appends the "item" children of root; without a provider true,
    // otherwise the provider's Init with the file's "app_key" (when the
    // attribute is there, even empty) or the default key, then, when that
    // succeeded, the product request. False for a null root.
    bool Load(const pugi::xml_node& root, const std::string& defaultKey, void* nativeWindow);

    KCIgpItem* FindItem(const std::string& name);
    KCIgpItem* FindByProductId(const std::string& productId);

    KEL::KC_IGP_DELEGATE* delegate = nullptr;  // not owned
    std::deque<KCIgpItem> items;               // file order; elements never move

    KEL::KC_IGP_WRAPPER_I* Provider() const { return m_provider.get(); }
    // Replaces the provider (null: none).
    void SetProvider(std::unique_ptr<KEL::KC_IGP_WRAPPER_I> provider);

private:
    std::unique_ptr<KEL::KC_IGP_WRAPPER_I> m_provider;
};
