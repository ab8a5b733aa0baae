// The sidebar over the game (switching lists, back to the packs or to the
// title behind the fade), the offer wall's providers and the extended
// confirm's extra line.
#include "tests/screens/menu_support.h"

#include "engine/gui/Buttons.h"
#include "game/app/Advertising.h"
#include "game/screens/ExtendedConfirm.h"
#include "game/screens/OfferWall.h"
#include "game/screens/Sidebar.h"

namespace {

using menutest::MenuTest;

TEST_F(MenuTest, SidebarSwitchesListsAndLeadsBackToTheTitle) {
    StartMenus();
    game->ShowPacks();
    FramesUntilSettled(gcWindowName::Sidebar);
    FramesUntilSettled(gcWindowName::Packs);
    KCWindow* packs = Windows().Find(gcWindowName::Packs);
    // No advertising provider serves the desktop edition, so its sidebar
    // offers no free coins (the offer wall's buttons could do nothing).
    EXPECT_EQ(Windows().Find(gcWindowName::Sidebar)->FindWidget(gcWindow_Sidebar::kOfferwall), nullptr);

    // Packs while the packs are shown does nothing.
    ClickWidget(gcWindowName::Sidebar, gcWindow_Sidebar::kPacks);
    EXPECT_TRUE(ShownSettled(gcWindowName::Packs));

    // Back from the levels of a regular pack returns to the packs.
    ASSERT_TRUE(packs && !packs->Hiding());
    packs->Hide(KCShowMode::Immediate);
    Windows().Open(gcWindowName::Levels);
    FramesUntilSettled(gcWindowName::Levels);
    ClickWidget(gcWindowName::Sidebar, gcWindow_Sidebar::kBack);
    FramesUntilSettled(gcWindowName::Packs);
    FramesUntilGone(gcWindowName::Levels);

    // Options and shop open above the lists.
    ClickWidget(gcWindowName::Sidebar, gcWindow_Sidebar::kOptions);
    FramesUntilSettled(gcWindowName::Options);
    Windows().Find(gcWindowName::Options)->Hide(KCShowMode::Immediate);
    Frames(2);

    // Back from the packs fades to the title and takes the bars away.
    ClickWidget(gcWindowName::Sidebar, gcWindow_Sidebar::kBack);
    EXPECT_TRUE(Shown(gcWindowName::Packs));
    FramesUntilSettled(gcWindowName::Title);
    for (const char* bar : {gcWindowName::Sidebar, gcWindowName::Back, gcWindowName::Sumie, gcWindowName::Stars,
                            gcWindowName::Heart, gcWindowName::Packs})
        EXPECT_FALSE(Shown(bar)) << bar;
    FramesUntilGone(gcWindowName::FadeTransition);
}

TEST_F(MenuTest, SidebarBackWithoutTheFadeStillReachesTheTitle) {
    StartMenus();
    game->ShowPacks();
    FramesUntilSettled(gcWindowName::Sidebar);
    // The fade window under another name: the change happens at once.
    Windows().Find(gcWindowName::FadeTransition)->name = "Fade_Transition_gone";
    ClickWidget(gcWindowName::Sidebar, gcWindow_Sidebar::kBack);
    EXPECT_TRUE(Shown(gcWindowName::Title));
    FramesUntilGone(gcWindowName::Sidebar);
    FramesUntilGone(gcWindowName::Packs);
}

struct CountingProvider : KIAdWrapper {
    int walls = 0, offers = 0;
    bool Init(const KCPropertyMap&) override { return true; }
    void ShowOfferwall() override { ++walls; }
    void ShowInterstitial(int32_t, const std::string&) override {}
    void Show(int32_t, const std::string&) override {}
    void Hide(int32_t, const std::string&) override {}
    void Dismiss() override {}
    void ShowBanner(const std::string&) override {}
    void ShowOffer(const std::string&) override { ++offers; }
};

TEST_F(MenuTest, OfferWallAsksTheLatestProviderAndKeepsTheOthers) {
    StartMenus();
    auto first = std::make_unique<CountingProvider>();
    auto second = std::make_unique<CountingProvider>();
    CountingProvider* a = first.get();
    CountingProvider* b = second.get();
    ads.RegisterForTest(3, std::move(first));
    ads.RegisterForTest(8, std::move(second));
    auto* wall = Window<gcWindow_Offerwall>(gcWindowName::Offerwall);
    ASSERT_NE(wall, nullptr);
    wall->ads = &ads;
    auto* offer = dynamic_cast<KEL::KC_GUI_BUTTON5*>(wall->FindWidget(gcWindow_Offerwall::kOffer));
    ASSERT_NE(offer, nullptr);

    // Without providers the offer stays disabled.
    Windows().Open(gcWindowName::Offerwall);
    FramesUntilSettled(gcWindowName::Offerwall);
    EXPECT_EQ(offer->state, KEL::KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::Offerwall, gcWindow_Offerwall::kWall);
    EXPECT_EQ(b->walls, 1);
    FramesUntilGone(gcWindowName::Offerwall);

    // Reports reach the window through the game; a repeated one adds nothing.
    game->OnOfferwallAvailable(3);
    game->OnOfferwallAvailable(3);
    wall->AddProvider(8);
    EXPECT_EQ(wall->providers, (std::vector<int32_t>{3, 8}));
    Windows().Open(gcWindowName::Offerwall);
    FramesUntilSettled(gcWindowName::Offerwall);
    EXPECT_NE(offer->state, KEL::KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::Offerwall, gcWindow_Offerwall::kOffer);
    EXPECT_EQ(b->offers, 1);
    EXPECT_EQ(a->offers, 0);
    FramesUntilGone(gcWindowName::Offerwall);
    Windows().Open(gcWindowName::Offerwall);
    FramesUntilSettled(gcWindowName::Offerwall);
    EXPECT_NE(offer->state, KEL::KC_GUI_BUTTON5::Disabled);
    ClickWidget(gcWindowName::Offerwall, gcWindow_Offerwall::kOffer);
    EXPECT_EQ(a->offers, 1);
    FramesUntilGone(gcWindowName::Offerwall);
    Windows().Open(gcWindowName::Offerwall);
    FramesUntilSettled(gcWindowName::Offerwall);
    EXPECT_EQ(offer->state, KEL::KC_GUI_BUTTON5::Disabled);
}

}  // namespace
