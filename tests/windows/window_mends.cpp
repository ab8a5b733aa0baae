// Windows shown and hidden again from callbacks of their own animations,
// hides that cut a show short, a hiding window opened again, and releases
// asked for during an animation. Run also under the ASan build: the
// animation lists must stay valid while their own tick re-opens or hides
// the window.
#include "tests/windows/WindowTestSupport.h"

using namespace wintest;

namespace {

struct Context {
    KCWindowManager* manager = nullptr;
    KCWindow* window = nullptr;
    int hidden = 0;
    int shown = 0;
};

void ReopenOnHidden(std::intptr_t user) {
    auto* c = reinterpret_cast<Context*>(user);
    if (++c->hidden == 1) c->manager->Open(c->window->name);
}

void HideOnShown(std::intptr_t user) {
    auto* c = reinterpret_cast<Context*>(user);
    ++c->shown;
    c->window->Hide();
}

}  // namespace

TEST_F(WindowTest, HiddenCallbackOpensTheWindowAgain) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    Context c{manager.get(), screen};
    screen->onHidden.Set(reinterpret_cast<std::intptr_t>(&c), &ReopenOnHidden);
    manager->Open("Screen");
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    screen->Hide();
    ASSERT_TRUE(RunUntil([&] { return c.hidden == 1; }));
    // Opened again from inside its own hide's tick: it stays on the stack
    // once, shows from its show start and settles at its place.
    EXPECT_TRUE(screen->shown);
    EXPECT_FALSE(screen->finished);
    EXPECT_EQ(manager->stack, (std::vector<KCWindow*>{screen}));
    Frame();
    EXPECT_EQ(manager->stack, (std::vector<KCWindow*>{screen}));
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 512.0f);
    EXPECT_EQ(screen->log, (std::vector<std::string>{"showBegin", "shown", "hideBegin", "hidden", "showBegin",
                                                     "shown"}));
}

TEST_F(WindowTest, ShownCallbackHidesTheWindowAgain) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    Context c{manager.get(), screen};
    screen->onShown.Set(reinterpret_cast<std::intptr_t>(&c), &HideOnShown);
    manager->Open("Screen");
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    EXPECT_EQ(c.shown, 1);
    EXPECT_FALSE(screen->shown);
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 1536.0f);
}

TEST_F(WindowTest, HideDuringShowEndsTheShow) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    int shownCalls = 0;
    screen->onShown.Set(reinterpret_cast<std::intptr_t>(&shownCalls),
                        [](std::intptr_t u) { ++*reinterpret_cast<int*>(u); });
    manager->Open("Screen");
    Frame(0.3f);
    Frame(0.2f);
    Frame(0.1f);
    ASSERT_LT(screen->Transform().position.x, 1536.0f);  // on its way in
    screen->Hide();
    // Hiding: no input reaches the widgets, and the show's end never comes.
    Move(CentreX(-100), CentreY(0));
    EXPECT_EQ(screen->OnPointerDown(1), KEL::kResultStop);
    EXPECT_EQ(screen->OnPointerUp(1), nullptr);
    // Only the hide moves the window now: steadily back out to the right.
    float x = screen->Transform().position.x;
    for (int i = 0; i < 10 && screen->shown; ++i) {
        Frame(0.05f);
        if (!screen->shown) break;
        EXPECT_GE(screen->Transform().position.x, x) << i;
        x = screen->Transform().position.x;
    }
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    EXPECT_EQ(shownCalls, 0);
    EXPECT_EQ(screen->log, (std::vector<std::string>{"showBegin", "hideBegin", "hidden"}));
    EXPECT_TRUE(screen->commands.empty());

    // A momental show cut short before its delay never sweeps in from the park.
    auto* bar = Create("bar.xml");
    manager->Open("Bar", KCShowMode::Immediate);
    EXPECT_FLOAT_EQ(bar->Transform().position.x, -1000.0f);
    bar->Hide(KCShowMode::Immediate);
    EXPECT_FLOAT_EQ(bar->Transform().position.x, 512.0f);
    EXPECT_FLOAT_EQ(bar->Transform().position.y, 40.0f);
}

TEST_F(WindowTest, OpeningAHidingWindowShowsItAgain) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen");
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    screen->Hide();
    Frame(0.1f);
    Frame(0.1f);
    ASSERT_TRUE(screen->Hiding());
    EXPECT_EQ(manager->Open("Screen"), screen);
    EXPECT_TRUE(screen->Showing());
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    Frame();
    EXPECT_EQ(manager->stack, (std::vector<KCWindow*>{screen}));
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 512.0f);
    EXPECT_EQ(screen->log.back(), "shown");
    // Opening a window that is shown leaves it as it is.
    EXPECT_EQ(manager->Open("Screen"), screen);
    EXPECT_FALSE(screen->animating);

    // A fade-out cut short fades back in from the alpha it had reached.
    KCWindow* fade = Create("fade.xml");
    manager->Open("Fade_Transition");
    ASSERT_TRUE(RunUntil([&] { return !fade->animating; }));
    fade->Hide();
    Frame(0.1f);
    Frame(0.1f);
    Frame(0.1f);
    const float reached = fade->gui.root->alpha;
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 1.0f);
    manager->Open("Fade_Transition");
    EXPECT_FLOAT_EQ(fade->gui.root->alpha, reached);
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_GE(fade->gui.root->alpha, reached);
    ASSERT_TRUE(RunUntil([&] { return !fade->animating; }));
    EXPECT_FLOAT_EQ(fade->FindWidget(1)->alpha, 1.0f);
}

TEST_F(WindowTest, CloseDuringAnimationReleasesAtTheEndOfTheHide) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen");
    const int loaded = Uses("button.png");
    EXPECT_GT(loaded, 0);
    manager->Close("Screen");  // animating: only asked for
    EXPECT_TRUE(screen->prepared);
    EXPECT_TRUE(screen->closeRequested);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    EXPECT_TRUE(screen->prepared);
    screen->Hide();
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    EXPECT_FALSE(screen->prepared);
    EXPECT_EQ(screen->log.back(), "closed");
    EXPECT_LT(Uses("button.png"), loaded);
    // The next open prepares it again.
    manager->Open("Screen", KCShowMode::Immediate);
    EXPECT_TRUE(screen->prepared);
    EXPECT_EQ(Uses("button.png"), loaded);
}
