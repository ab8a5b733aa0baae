// The game context: a fresh context holds an empty bus and the services
// built so far, and listeners joined to its bus may outlive it.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine/GameContext.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/resources/SoundBank.h"

// Stand-ins for services that live above the engine: the context knows only
// their names, and the test installs them as their own library would.
namespace {
std::vector<std::string> g_gone;
}
class KCPackCatalogue {
public:
    ~KCPackCatalogue() { g_gone.push_back("packs"); }
};
class KCTrophyManager {
public:
    explicit KCTrophyManager(KCEventBus& bus) : bus(bus) {}
    // Trophies post on the bus while they go: the bus must still be there.
    ~KCTrophyManager() {
        bus.Post(9);
        g_gone.push_back("trophies");
    }
    KCEventBus& bus;
};
class KCStoreItem {
public:
    explicit KCStoreItem(std::string name) : name(std::move(name)) {}
    ~KCStoreItem() { g_gone.push_back(name); }
    std::string name;
};

namespace {

class Counter : public KEL::gListener {
public:
    Counter() { RegisterHandler<&Counter::On>(4, this); }
    void On() { ++count; }
    int count = 0;
};

}  // namespace

TEST(GameContextTest, FreshContextHasAnEmptyBusAndItsTextServices) {
    auto context = std::make_unique<KCGameContext>();
    EXPECT_FALSE(context->eventBus.IsDispatching());
    EXPECT_EQ(context->eventBus.ListenerCount(), 0u);
    EXPECT_EQ(context->eventBus.QueuedCount(), 0u);
    EXPECT_TRUE(context->shopItems.empty());
    EXPECT_NE(context->stringTable, nullptr);
    EXPECT_NE(context->languageManager, nullptr);
    ASSERT_NE(context->soundBank, nullptr);
    EXPECT_EQ(context->soundBank->reservedGain, 1.0f);
    EXPECT_EQ(context->soundBank->checkPeriod, 1.0f);
    EXPECT_TRUE(context->soundBank->groups.empty());
    ASSERT_NE(context->fontRegistry, nullptr);
    EXPECT_TRUE(context->fontRegistry->fonts.empty());
    EXPECT_EQ(context->windowManager, nullptr);
    EXPECT_EQ(context->game, nullptr);

    Counter listener;
    context->eventBus.AddListener(&listener);
    context->eventBus.Post(4);
    context->eventBus.Post(4, true);
    EXPECT_EQ(listener.count, 1);
    context.reset();  // the queued id is dropped, the listener is detached
    EXPECT_EQ(listener.GetEventBus(), nullptr);
    EXPECT_EQ(listener.count, 1);
}

TEST(GameContextTest, InstalledServicesGoInReverseOrderBeforeTheBus) {
    g_gone.clear();
    auto context = std::make_unique<KCGameContext>();
    context->shopItems.push_back(KCMakeService<KCStoreItem>("item 1"));
    context->shopItems.push_back(KCMakeService<KCStoreItem>("item 2"));
    // Installed in any order; the declared order decides how they go.
    context->trophies = KCMakeService<KCTrophyManager>(context->eventBus);
    context->packCatalogue = KCMakeService<KCPackCatalogue>();
    context.reset();
    EXPECT_EQ(g_gone, (std::vector<std::string>{"trophies", "packs", "item 1", "item 2"}));
}
