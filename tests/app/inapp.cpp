// The in-app purchase layer: items read from the in-app file, the provider
// set up with the file's or the default application key, the test provider's
// prices, and its purchase, which completes after 2.0 s of frames stepped by
// hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Hooks.h"
#include "game/app/InApp.h"
#include "game/app/Store.h"
#include "tests/app/shop_support.h"

namespace {

using shoptest::ShopTest;

// Three item elements are read from this text, whatever its name says: the product element is
// passed over, and the last item is kept without a product id, its type x read as Other.
constexpr const char* kTwoItems = R"(<inapp>
    <item name="coins" product_id="com.game.coins" type="CONSUMABLE"/>
    <product name="ignored" product_id="x"/>
    <item name="life_refill" product_id="com.game.life_refill" type="NON_CONSUMABLE"/>
    <item name="other" type="x"/>
</inapp>)";

// Records what the provider reports, in order.
struct RecordingDelegate : KEL::KC_IGP_DELEGATE {
    std::vector<std::string> calls;
    // Empty unless a test sets it, and calling an empty std::function throws, hence the check
    // before the call in OnPurchaseEnded.
    std::function<void()> onEnded;
    void OnProductsReady() override { calls.push_back("ready"); }
    void OnPurchaseStarted() override { calls.push_back("started"); }
    void OnPurchaseEnded(KCIgpItem* item, bool success) override {
        // The item may be null: the test provider ends a successful purchase without one, which is
        // recorded as "ended:none:ok".
        calls.push_back(std::string("ended:") + (item ? item->name : "none") + (success ? ":ok" : ":failed"));
        // Called after the record is written, so that a purchase started in here puts its
        // "started" behind the end it follows.
        if (onEnded) onEnded();
    }
    void OnPurchaseSucceeded(KCIgpItem* item) override {
        calls.push_back(std::string("succeeded:") + (item ? item->name : "none"));
    }
};

// The test provider, also noting its set-up and what the items were like
// when the products were requested.
struct WatchedProvider : KEL::KC_IGP_WRAPPER_TEST {
    explicit WatchedProvider(KCIgpStore* store, bool initResult = true) : KC_IGP_WRAPPER_TEST(store), ok(initResult) {}
    // Goes straight to KC_IGP_WRAPPER_I and drops its result: the store sees ok instead, which
    // lets a test make the set-up fail while the key is still passed on.
    bool Init(const std::string& key, void* window, KCIgpStore* store) override {
        ++inits;
        KC_IGP_WRAPPER_I::Init(key, window, store);
        return ok;
    }
    void RequestProducts() override {
        ++requests;
        // Noted before the base call, because Load leaves the items available and reading them
        // afterwards could not show that they began unavailable.
        for (const KCIgpItem& item : Store()->items) availableBefore.push_back(item.available);
        KC_IGP_WRAPPER_TEST::RequestProducts();
    }
    bool ok;
    int inits = 0;
    int requests = 0;
    std::vector<bool> availableBefore;
};

// Time in these tests is counted, not measured: each Update takes the fixed step from the global
// hook, so a purchase's end falls on an exact frame.
class InApp : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        g_EngineHooks.frameStep.store(kFrame);
    }
    void TearDown() override {
        // The hook is global and outlives the fixture, so the step is put back to zero rather than
        // left for the tests that follow.
        g_EngineHooks.frameStep.store(0.0f);
        ShopTest::TearDown();
    }
    // Must come before Load, which runs the provider's Init and RequestProducts. The store takes
    // ownership, so the returned pointer is good only while the store keeps this provider; it is
    // fetched before the move, which empties the unique_ptr.
    WatchedProvider* Watch(KCIgpStore& store, bool initResult = true) {
        auto provider = std::make_unique<WatchedProvider>(&store, initResult);
        WatchedProvider* raw = provider.get();
        store.SetProvider(std::move(provider));
        return raw;
    }
    // The two-item file read with the test provider; the delegate's record
    // starts after the products' report.
    static void Open(KCIgpStore& store, RecordingDelegate& delegate) {
        store.delegate = &delegate;
        // A failed ASSERT leaves only this helper, not the test that called it, and the record is
        // then not cleared.
        ASSERT_TRUE(store.Load(Parse(kTwoItems).document_element(), "", nullptr));
        delegate.calls.clear();
    }
    // Frames of the game while a player is current: the provider is ticked.
    static void Frames(KCIgpStore& store, int count) {
        for (int i = 0; i < count; ++i) store.Provider()->Update();
    }
    static constexpr float kFrame = 0.25f;  // exact in binary: 8 frames are 2.0 s
};

TEST_F(InApp, ItemsReadAndPricedByTheTestProvider) {
    KCIgpStore store;
    WatchedProvider* provider = Watch(store);
    RecordingDelegate delegate;
    store.delegate = &delegate;
    ASSERT_TRUE(store.Load(Parse(kTwoItems).document_element(), "DEFAULTKEY", nullptr));
    ASSERT_EQ(store.items.size(), 3u);
    EXPECT_EQ(store.items[0].type, KCIgpItem::Consumable);
    EXPECT_EQ(store.items[1].type, KCIgpItem::NonConsumable);
    EXPECT_EQ(store.items[2].type, KCIgpItem::Other);
    EXPECT_STREQ(IgpItemTypeName(store.items[1].type), "NON_CONSUMABLE");
    EXPECT_EQ(provider->availableBefore, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(provider->AppKey(), "DEFAULTKEY");  // no "app_key" in the file
    EXPECT_EQ(provider->Store(), &store);
    for (const KCIgpItem& item : store.items) {
        EXPECT_TRUE(item.available) << item.name;
        EXPECT_EQ(item.price, 0.0);
        EXPECT_EQ(item.priceText, "0");
        EXPECT_EQ(item.shownPrice, "TEST");
    }
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"ready"});
    // Both lookups give pointers into the store's own items, so the addresses are compared: one
    // goes by name, the other by product id.
    EXPECT_EQ(store.FindItem("life_refill"), &store.items[1]);
    EXPECT_EQ(store.FindByProductId("com.game.coins"), &store.items[0]);
    EXPECT_EQ(store.FindItem("ignored"), nullptr);
}

TEST_F(InApp, KeyFromTheFileOrTheEmptyDefaultSetting) {
    KCPropertyMap settings;
    EXPECT_EQ(IgpDefaultAppKey(settings), "");  // no key is built in
    settings.SetString(kIgpAppKeySetting, "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(IgpDefaultAppKey(settings), "0123456789abcdef0123456789abcdef01234567");

    struct Case {
        const char* file;
        const char* key;
    } cases[] = {
        {R"(<inapp app_key="FILEKEY"><item name="a"/></inapp>)", "FILEKEY"},
        {R"(<inapp app_key=""/>)", ""},  // present though empty: the default is not used
        {R"(<inapp/>)", "DEFAULT"},
    };
    for (const Case& c : cases) {
        KCIgpStore store;
        WatchedProvider* provider = Watch(store);
        ASSERT_TRUE(store.Load(Parse(c.file).document_element(), "DEFAULT", nullptr));
        EXPECT_EQ(provider->AppKey(), c.key) << c.file;
    }
}

TEST_F(InApp, FailedSetUpAndMissingParts) {
    KCIgpStore refused;
    WatchedProvider* provider = Watch(refused, false);
    // The items are read even though the set-up fails, so items[0] below exists; what is left out
    // is the request for products.
    EXPECT_FALSE(refused.Load(Parse(kTwoItems).document_element(), "", nullptr));
    EXPECT_EQ(provider->inits, 1);
    EXPECT_EQ(provider->requests, 0);
    EXPECT_FALSE(refused.items[0].available);

    KCIgpStore none;
    none.SetProvider(nullptr);
    // Without a provider the file is still read and counts as loaded; only the missing node below
    // makes Load fail.
    EXPECT_TRUE(none.Load(Parse(kTwoItems).document_element(), "", nullptr));
    EXPECT_EQ(none.items.size(), 3u);
    EXPECT_FALSE(none.Load(pugi::xml_node(), "", nullptr));
}

TEST_F(InApp, PurchaseCompletesAfterTwoSecondsOfFrames) {
    KCIgpStore store;
    RecordingDelegate delegate;
    Open(store, delegate);
    // No provider was set here, so this is the one the store comes with.
    auto* provider = dynamic_cast<KEL::KC_IGP_WRAPPER_TEST*>(store.Provider());
    ASSERT_NE(provider, nullptr);  // the platform's purchase path

    provider->Purchase("life_refill");  // the name, not the product id: nothing
    provider->Purchase("unknown");
    // 20 frames are 5 s, well past the 2 s a purchase takes, so one wrongly started would have
    // reported by now.
    Frames(store, 20);
    EXPECT_TRUE(delegate.calls.empty());

    provider->Purchase("com.game.life_refill");
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"started"});
    provider->Purchase("com.game.coins");  // while one runs: refused
    Frames(store, 7);                      // 1.75 s
    EXPECT_EQ(delegate.calls.size(), 1u);
    EXPECT_TRUE(provider->Purchasing());
    Frames(store, 1);  // 2.0 s
    // Success comes first and carries the item; the end report follows without it. The refused
    // coins purchase has left no entry and is not queued either.
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"started", "succeeded:life_refill", "ended:none:ok"}));
    EXPECT_FALSE(provider->Purchasing());
    Frames(store, 20);
    EXPECT_EQ(delegate.calls.size(), 3u);

    // Frames in which the game does not tick the provider (no current
    // player) do not count.
    provider->Purchase("com.game.coins");
    // Update is still called 100 times below, but each call adds 0 s. The record stays at 4: three
    // entries from the first purchase and the new "started".
    g_EngineHooks.frameStep.store(0.0f);
    Frames(store, 100);
    EXPECT_EQ(delegate.calls.size(), 4u);
    g_EngineHooks.frameStep.store(kFrame);
    Frames(store, 8);
    EXPECT_EQ(delegate.calls.back(), "ended:none:ok");
    EXPECT_EQ(delegate.calls[4], "succeeded:coins");
}

TEST_F(InApp, PurchaseStartedFromTheEndReportRunsInFull) {
    KCIgpStore store;
    RecordingDelegate delegate;
    Open(store, delegate);
    int again = 1;
    delegate.onEnded = [&] {
        // The first end report finds 1 and buys again, the second finds 0 and stops; without the
        // count each end would start another purchase.
        if (again-- > 0) store.Provider()->Purchase("com.game.coins");
    };
    store.Provider()->Purchase("com.game.life_refill");
    // Eight frames for each purchase. The second starts inside the eighth Update, so the provider
    // must already accept a new purchase when it reports the end.
    Frames(store, 16);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"started", "succeeded:life_refill", "ended:none:ok", "started",
                                                        "succeeded:coins", "ended:none:ok"}));
}

TEST_F(InApp, NoDelegateStartsNothing) {
    KCIgpStore store;
    ASSERT_TRUE(store.Load(Parse(kTwoItems).document_element(), "", nullptr));
    auto* provider = dynamic_cast<KEL::KC_IGP_WRAPPER_TEST*>(store.Provider());
    provider->Purchase("com.game.coins");
    EXPECT_FALSE(provider->Purchasing());
    // Nothing is checked afterwards: the frames only have to pass without a delegate to report to.
    Frames(store, 8);
}

TEST_F(InApp, GamesInAppFileIsEmpty) {
    const std::string source = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/main/other/inapp.xml";
    std::filesystem::copy_file(source, gfxtest::ResourcesDir() + "inapp.xml",
                               std::filesystem::copy_options::overwrite_existing);
    MountMain();
    KCDocumentRef doc = AcquireXmlDocument("inapp.xml");
    ASSERT_TRUE(doc);
    KCIgpStore store;
    WatchedProvider* provider = Watch(store);
    // A file without items is no failure: Load succeeds and the list stays empty.
    EXPECT_TRUE(store.Load(doc->document_element(), "", nullptr));
    doc.Reset();
    EXPECT_TRUE(store.items.empty());
    EXPECT_EQ(provider->AppKey(), "");
}

}  // namespace
