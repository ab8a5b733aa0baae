// The window base read from its files: attributes, widgets, background,
// bots, sounds and settings; the layout of each animation type; widget
// events turned into commands, click callbacks and click sounds; the tasks
// of the GUI list taking input; the second tick.
#include <cmath>

#include "engine/graphics/Sprite.h"
#include "engine/gui/Label.h"
#include "tests/windows/WindowTestSupport.h"

using namespace wintest;

namespace {

// The window callbacks are plain function pointers with an integer user value, so a test passes a
// recorder's address as that value and Note casts it back. The recorder must stay alive for as
// long as any callback set with it can still fire.
struct Recorder {
    std::vector<std::string> calls;
    static void Note(std::intptr_t user, const char* what) { reinterpret_cast<Recorder*>(user)->calls.push_back(what); }
};

// A GUI task that takes every pointer message (as a page grid does).
class TakingTask : public KEL::KC_BASE {
public:
    int seen = 0;
    // Answers stop for the three pointer messages and counts them; every other message gets 0, so
    // the task takes nothing but pointer input.
    int32_t OnMessage(int32_t message, const KEL::KSTaskValue&, std::intptr_t) override {
        if (message == KEL::kTaskPointerDown || message == KEL::kTaskPointerUp || message == KEL::kTaskPointerMove) {
            ++seen;
            return KEL::kTaskStop;
        }
        return 0;
    }
};

// Builds a window that belongs to no manager, so a test using it must call Show, Update and Hide
// itself. Layout has to follow Load, because it works out the final place and the animation ends
// from the loaded attributes. The XML document dies on return, so nothing in the window may still
// point into it.
std::unique_ptr<KCWindow> FromText(const char* xml) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml)) << xml;
    auto w = std::make_unique<KCWindow_Simple>();
    w->Load(doc.document_element());
    w->Layout();
    return w;
}

}  // namespace

TEST_F(WindowTest, ScreenFileGivesAttributesWidgetsBackgroundBotsSoundsAndSettings) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->name, "Screen");
    EXPECT_EQ(screen->openType, SH_MOVE_LEFT);
    EXPECT_EQ(screen->closeType, SH_MOVE_RIGHT);
    EXPECT_EQ(screen->positionType, POS_MIDDLE_SCREEN);
    EXPECT_FLOAT_EQ(screen->showTime, 0.5f);
    EXPECT_FLOAT_EQ(screen->hideTime, 0.5f);
    EXPECT_FLOAT_EQ(screen->showDelay, 0.25f);
    EXPECT_EQ(screen->layer, 10u);
    EXPECT_FALSE(screen->modal);
    EXPECT_EQ(screen->greeting, "hello");
    // Definitions are counted as read, before their widget ids or types are resolved. That is why
    // four stand here although a show of this screen builds only three bots from them.
    EXPECT_EQ(screen->botDefinitions.size(), 4u);
    for (int id : {10, 11, 12, 13}) EXPECT_NE(screen->FindWidget(id), nullptr) << id;
    // Labels are string-table keys, localised when the manager made the window.
    auto* title = dynamic_cast<KEL::KC_GUI_WLABEL*>(screen->FindWidget(13));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, u"Title");
    // Only "item" elements count; a later item replaces an earlier one.
    EXPECT_EQ(screen->sounds.size(), 2u);
    // The two stored sounds are those of ids 10 and 0. An id without a sound, such as 11, gives an
    // empty string, and 0 is a key like any other.
    EXPECT_EQ(screen->GetClickSound(10), "click_b");
    EXPECT_EQ(screen->GetClickSound(11), "");
    EXPECT_EQ(screen->GetClickSound(0), "no_id");
    // The background is centred on the canvas, in its start colour, at its SIZE.
    ASSERT_NE(screen->background, nullptr);
    EXPECT_EQ(screen->background->textureName, "bg.png");
    EXPECT_FLOAT_EQ(screen->background->width, 640.0f);
    // The test canvas is 1024 by 768, so its centre is 512, 384.
    EXPECT_FLOAT_EQ(screen->background->Transform()->position.x, 512.0f);
    EXPECT_FLOAT_EQ(screen->background->Transform()->position.y, 384.0f);
    EXPECT_EQ(screen->background->mesh.vertices[0].color, 0x00000000u);
    // Both ends are black and only the alpha differs: the vertices start at alpha 00, and the end
    // colour kept for the show has alpha FF.
    EXPECT_EQ(screen->backgroundEnd.ToARGB(), 0xFF000000u);
}

TEST_F(WindowTest, TimesLayersAndPlacesFollowTheAttributeRules) {
    // Each row gives the attributes and the two times expected. Without attributes both times are
    // 0.5. A show time also sets the hide time unless "_timeHide" is given, whichever attribute is
    // written first, and a momental type ignores the time of its own direction. Text that is no
    // number, a negative value, nan and an overflowing 1e999 all end as 0.
    struct Case {
        const char* xml;
        float show, hide;
    } cases[] = {
        // A momental open ignores "_timeShow", so the hide time stays 0.5.
        {R"(<w _typeOpen="SH_MOMENTAL" _timeShow="2"/>)", 0.5f, 0.5f},
        {R"(<w _timeShow="2"/>)", 2.0f, 2.0f},
        {R"(<w _timeShow="2" _timeHide="3"/>)", 2.0f, 3.0f},
        {R"(<w _timeHide="3" _timeShow="2"/>)", 2.0f, 3.0f},
        {R"(<w _typeClose="SH_MOMENTAL" _timeHide="3"/>)", 0.5f, 0.5f},
        {R"(<w _timeShow="soon" _timeHide="-4"/>)", 0.0f, 0.0f},
        {R"(<w _timeShow="nan" _timeHide="1e999"/>)", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        auto w = FromText(c.xml);
        EXPECT_FLOAT_EQ(w->showTime, c.show) << c.xml;
        EXPECT_FLOAT_EQ(w->hideTime, c.hide) << c.xml;
    }
    auto* bar = Create("bar.xml");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->layer, 20u);  // "_layer" wins over "layer"
    EXPECT_EQ(bar->positionType, POS_IN_PIX);
    EXPECT_FLOAT_EQ(bar->finalTransform.position.x, 512.0f);
    EXPECT_FLOAT_EQ(bar->finalTransform.position.y, 40.0f);
    // Unusable values fall back instead of failing: an unknown "_typePos" means a fraction of the
    // screen, and a layer that is no number becomes 0. The place is then 0.25 * 1024 = 256 and
    // 0.75 * 768 = 576.
    auto frac = FromText(R"(<w _typePos="anything" _position="0.25 0.75" _modal="Yes" layer="x"/>)");
    EXPECT_EQ(frac->positionType, POS_SCREEN_FRACTION);
    EXPECT_FLOAT_EQ(frac->finalTransform.position.x, 256.0f);
    EXPECT_FLOAT_EQ(frac->finalTransform.position.y, 576.0f);
    EXPECT_TRUE(frac->modal);
    EXPECT_EQ(frac->layer, 0u);
    EXPECT_EQ(ParseShowType("sh_fade"), SH_OTHER);  // exact, case-sensitive
}

// The type names the direction of travel, not the side. A window opening with SH_MOVE_LEFT starts
// one canvas width to the right of its place, 512 + 1024 = 1536, and one closing with SH_MOVE_LEFT
// ends at 512 - 1024 = -512. Vertical moves use the height: 384 + 768 = 1152 and 384 - 768 = -384.
TEST_F(WindowTest, LayoutPutsShowStartAndHideEndOffTheCanvasSide) {
    struct Case {
        const char* open;
        const char* close;
        // sx and sy are the expected show start, ex and ey the expected hide end. Types that do
        // not move, the unknown SH_SPIN among them, keep both at the final place of 512, 384.
        float sx, sy, ex, ey;
    } cases[] = {
        {"SH_MOVE_LEFT", "SH_MOVE_RIGHT", 1536, 384, 1536, 384},
        {"SH_MOVE_RIGHT", "SH_MOVE_LEFT", -512, 384, -512, 384},
        {"SH_MOVE_UP", "SH_MOVE_UP", 512, 1152, 512, -384},
        {"SH_MOVE_DOWN", "SH_MOVE_DOWN", 512, -384, 512, 1152},
        {"SH_FADE", "SH_MOMENTAL", 512, 384, 512, 384},
        {"SH_SPIN", "SH_SPIN", 512, 384, 512, 384},
    };
    for (const Case& c : cases) {
        const std::string xml = std::string("<w _typeOpen=\"") + c.open + "\" _typeClose=\"" + c.close + "\"/>";
        auto w = FromText(xml.c_str());
        EXPECT_FLOAT_EQ(w->showStart.position.x, c.sx) << xml;
        EXPECT_FLOAT_EQ(w->showStart.position.y, c.sy) << xml;
        EXPECT_FLOAT_EQ(w->hideEnd.position.x, c.ex) << xml;
        EXPECT_FLOAT_EQ(w->hideEnd.position.y, c.ey) << xml;
        // Layout also puts the window at its show start, so it already stands there before any
        // Show.
        EXPECT_FLOAT_EQ(w->Transform().position.x, c.sx) << xml;
        EXPECT_FLOAT_EQ(w->Transform().position.y, c.sy) << xml;
    }
    // A pixel-placed window slides from above its own place, not the origin's.
    auto* bar = Create("bar.xml");
    EXPECT_FLOAT_EQ(bar->showStart.position.x, 512.0f);
    // The bar's final y is 40, so it starts 80 above its place. A whole canvas height, as the
    // centred windows use, would have given 40 - 768 = -728.
    EXPECT_FLOAT_EQ(bar->showStart.position.y, -40.0f);
}

TEST_F(WindowTest, MoveShowWaitsItsDelaySlidesInAndHideSlidesOut) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    Recorder rec;
    const auto user = reinterpret_cast<std::intptr_t>(&rec);
    screen->onBeforeShow.Set(user, [](std::intptr_t u) { Recorder::Note(u, "beforeShow"); });
    screen->onShowStarted.Set(user, [](std::intptr_t u) { Recorder::Note(u, "showStarted"); });
    screen->onShown.Set(user, [](std::intptr_t u) { Recorder::Note(u, "shown"); });
    screen->onBeforeHide.Set(user, [](std::intptr_t u) { Recorder::Note(u, "beforeHide"); });
    screen->onHideStarted.Set(user, [](std::intptr_t u) { Recorder::Note(u, "hideStarted"); });
    screen->onHidden.Set(user, [](std::intptr_t u) { Recorder::Note(u, "hidden"); });

    ASSERT_EQ(manager->Open("Screen"), screen);
    EXPECT_TRUE(screen->prepared && screen->shown && screen->animating);
    // Both callbacks run inside Open itself, before any frame has passed.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"beforeShow", "showStarted"}));
    // The screen's show delay is 0.25 s. After 0.2 s it has not moved, and the next frame brings
    // the total to 0.3 s.
    Frame(0.2f);  // still within the delay
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 1536.0f);
    Frame(0.1f);   // the delay ends: the move takes its start
    Frame(0.25f);
    // The move has now run 0.25 + 0.1 = 0.35 s of its 0.5 s, so the window must be strictly
    // between its start and its place.
    Frame(0.1f);   // on the way
    EXPECT_LT(screen->Transform().position.x, 1536.0f);
    EXPECT_GT(screen->Transform().position.x, 512.0f);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 512.0f);
    EXPECT_FLOAT_EQ(screen->Transform().position.y, 384.0f);
    EXPECT_EQ(rec.calls.back(), "shown");
    // The background ran from its start to its end colour.
    EXPECT_EQ(screen->background->mesh.vertices[0].color, 0xFF000000u);

    manager->FindShown("Screen")->Hide();
    EXPECT_TRUE(screen->animating);
    // The manager drops a window from the stack once its hide has finished, so an empty stack
    // marks the end of the hide.
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    EXPECT_FALSE(screen->shown);
    EXPECT_TRUE(screen->finished);
    // Back at the show start, ready for the next show.
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 1536.0f);
    EXPECT_EQ(screen->background->mesh.vertices[0].color, 0x00000000u);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"beforeShow", "showStarted", "shown", "beforeHide",
                                                   "hideStarted", "hidden"}));
    // The window's own log has four entries where the callbacks have six: "beforeShow" and
    // "beforeHide" have no counterpart in it.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"showBegin", "shown", "hideBegin", "hidden"}));
}

// Runs all 7 * 7 pairs of open and close types, because the state one animation leaves behind is
// what the next one starts from.
TEST_F(WindowTest, EveryAnimationTypeShowsToTheFinalPlaceAndHidesToTheHideEnd) {
    const char* types[] = {"SH_MOMENTAL", "SH_FADE", "SH_MOVE_UP", "SH_MOVE_DOWN", "SH_MOVE_LEFT", "SH_MOVE_RIGHT",
                           "SH_OTHER"};
    for (const char* open : types) {
        for (const char* close : types) {
            const std::string xml = std::string("<w _typeOpen=\"") + open + "\" _typeClose=\"" + close +
                                    "\" _timeShow=\"0.4\" _delayShow=\"0.1\" _delayHide=\"0.1\"/>";
            auto w = FromText(xml.c_str());
            int shown = 0, hidden = 0;
            w->onShown.Set(reinterpret_cast<std::intptr_t>(&shown), [](std::intptr_t u) { ++*reinterpret_cast<int*>(u); });
            w->onHidden.Set(reinterpret_cast<std::intptr_t>(&hidden), [](std::intptr_t u) { ++*reinterpret_cast<int*>(u); });
            w->Show();
            // No manager drives this window, so the frame step is stored directly and each Update
            // call counts as one frame of 0.05 s. With a delay of 0.1 s and a show time of 0.4 s,
            // a full show needs at least 0.5 / 0.05 = 10 frames, a momental one 0.1 / 0.05 = 2.
            g_EngineHooks.frameStep.store(0.05f);
            int frames = 0;
            while (w->animating && frames < 100) w->Update(), ++frames;
            EXPECT_EQ(shown, 1) << xml;
            // The delay and the show time (none for a momental show), never less.
            EXPECT_GE(frames, std::string(open) == "SH_MOMENTAL" ? 2 : 10) << xml;
            EXPECT_FLOAT_EQ(w->Transform().position.x, 512.0f) << xml;
            EXPECT_FLOAT_EQ(w->Transform().position.y, 384.0f) << xml;
            EXPECT_FLOAT_EQ(w->gui.root->alpha, 1.0f) << xml;
            w->Hide();
            // The limit of 100 frames makes an animation that never ends fail the checks below
            // instead of hanging the test. The longest hide here lasts 0.1 + 0.5 = 0.6 s, about 12
            // frames.
            frames = 0;
            while (w->Update() == KCWindow::kRunning && frames < 100) ++frames;
            EXPECT_EQ(hidden, 1) << xml;
            EXPECT_FALSE(w->shown) << xml;
            EXPECT_FLOAT_EQ(w->Transform().position.x, w->showStart.position.x) << xml;
            EXPECT_FLOAT_EQ(w->Transform().position.y, w->showStart.position.y) << xml;
            // The end of a hide resets the position but not the alpha: a fade-out leaves the root
            // at 0, and the next show has to raise it again.
            EXPECT_FLOAT_EQ(w->gui.root->alpha, std::string(close) == "SH_FADE" ? 0.0f : 1.0f) << xml;
        }
    }
}

TEST_F(WindowTest, MomentalShowParksUntilTheDelayAndImmediateShowsInOneFrame) {
    auto w = FromText(R"(<w _typeOpen="SH_MOMENTAL" _typeClose="SH_MOMENTAL" _delayShow="0.5" _delayHide="0.25"/>)");
    w->Show();
    // A momental show with a delay moves the window far off the canvas at once, so it cannot be
    // seen or clicked while it waits.
    EXPECT_FLOAT_EQ(w->Transform().position.x, -1000.0f);
    EXPECT_FLOAT_EQ(w->Transform().position.y, -1000.0f);
    g_EngineHooks.frameStep.store(0.3f);
    EXPECT_EQ(w->Update(), KCWindow::kRunning);
    EXPECT_FLOAT_EQ(w->Transform().position.x, -1000.0f);
    // The second update brings the time to 0.6 s, past the 0.5 s delay. The window jumps to its
    // place and stops animating in that same update.
    EXPECT_EQ(w->Update(), KCWindow::kRunning);
    EXPECT_FLOAT_EQ(w->Transform().position.x, 512.0f);
    EXPECT_FALSE(w->animating);
    w->Hide();
    EXPECT_EQ(w->Update(), KCWindow::kFinished);  // 0.3 s passes the 0.25 s hide delay
    EXPECT_FALSE(w->shown);

    // Immediate: a moving window stands at its final place in the first frame.
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen", KCShowMode::Immediate);
    // This one frame is as long as the screen's 0.25 s show delay, yet the 0.5 s slide is over
    // too. An immediate show still runs both hooks, as the log shows.
    Frame(0.25f);
    EXPECT_FLOAT_EQ(screen->Transform().position.x, 512.0f);
    EXPECT_EQ(screen->log, (std::vector<std::string>{"showBegin", "shown"}));
}

TEST_F(WindowTest, FadeRunsWidgetAlphaAndAPlainShowAfterAFadeIsOpaque) {
    KCWindow* fade = Create("fade.xml");
    KEL::KC_GUI_OBJECT* image = fade->FindWidget(1);
    manager->Open("Fade_Transition");
    // The alpha drops to 0 inside Open, before the first frame, so the window never flashes up
    // opaque.
    EXPECT_FLOAT_EQ(image->alpha, 0.0f);
    EXPECT_FLOAT_EQ(fade->Transform().position.x, 512.0f);  // a fade does not move
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_GT(image->alpha, 0.0f);
    EXPECT_LT(image->alpha, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return !fade->animating; }));
    EXPECT_FLOAT_EQ(image->alpha, 1.0f);
    fade->Hide();
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    EXPECT_FLOAT_EQ(image->alpha, 0.0f);
    // Shown again without a fade: fully opaque, not an invisible window
    // that takes input.
    manager->Open("Fade_Transition", KCShowMode::Immediate);
    Frame();
    EXPECT_FALSE(fade->animating);
    EXPECT_FLOAT_EQ(image->alpha, 1.0f);
    EXPECT_FLOAT_EQ(fade->gui.root->alpha, 1.0f);
}

TEST_F(WindowTest, ClickReachesOnCommandClickCallbackAndClickSound) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    struct Seen {
        std::vector<int> clicks;
        std::vector<std::string> sounds;
    } seen;
    screen->onClick.Set(reinterpret_cast<std::intptr_t>(&seen),
                        [](std::intptr_t u, int32_t id) { reinterpret_cast<Seen*>(u)->clicks.push_back(id); });
    screen->onClickSound.Set(reinterpret_cast<std::intptr_t>(&seen), [](std::intptr_t u, const std::string& s) {
        reinterpret_cast<Seen*>(u)->sounds.push_back(s);
    });
    manager->Open("Screen", KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    // One click on widget 10 must reach the command, the callback and the sound, each exactly
    // once. The sound callback receives the sound's name, here the later of the two items for id
    // 10.
    EXPECT_TRUE(Click(CentreX(-100), CentreY(0)));
    EXPECT_EQ(screen->commands, (std::vector<int>{10}));
    EXPECT_EQ(seen.clicks, (std::vector<int>{10}));
    EXPECT_EQ(seen.sounds, (std::vector<std::string>{"click_b"}));
    // A click beside every widget is nobody's.
    EXPECT_FALSE(Click(5, 760));
    EXPECT_EQ(screen->commands.size(), 1u);
}

TEST_F(WindowTest, WindowBotsAreBuiltAtEachShowAndMissingWidgetsSkipped) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen", KCShowMode::Immediate);
    // show 12 and 13 (99 names no widget), move of 11; the move of 99 and
    // the unknown type make nothing.
    EXPECT_EQ(screen->windowBots.Size(), 3u);
    KEL::KC_GUI_OBJECT* moved = screen->FindWidget(11);
    // The move bot puts its widget at the start of the path when it is built, before any frame.
    EXPECT_FLOAT_EQ(moved->transform->position.x, 100.0f);
    EXPECT_FLOAT_EQ(moved->transform->position.y, 40.0f);
    ASSERT_TRUE(RunUntil([&] { return screen->windowBots.Empty(); }));
    EXPECT_FLOAT_EQ(moved->transform->position.x, 200.0f);
    EXPECT_FLOAT_EQ(screen->FindWidget(12)->alpha, 1.0f);
    screen->Hide(KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return manager->stack.empty(); }));
    // The widget still stands at 200 from the first run. Only bots built anew at this show bring
    // it back to 100.
    manager->Open("Screen", KCShowMode::Immediate);
    EXPECT_EQ(screen->windowBots.Size(), 3u);
    EXPECT_FLOAT_EQ(moved->transform->position.x, 100.0f);
}

TEST_F(WindowTest, AnimatingWindowSwallowsPressesAndGuiTasksTakeInput) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen");
    Move(CentreX(-100), CentreY(0));
    // While the window animates it stops a press itself, and the release yields no widget. The
    // pointer lies over button 10, yet no command may follow, even once the show has ended.
    EXPECT_EQ(screen->OnPointerDown(1), KEL::kResultStop);
    EXPECT_TRUE(Press());
    EXPECT_EQ(screen->OnPointerUp(1), nullptr);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    EXPECT_TRUE(screen->commands.empty());

    // A task of the GUI list answering -109 takes what no widget took.
    TakingTask task;
    // The task lives on the test's stack, so the list must not own it, and it has to be removed
    // before the test returns.
    screen->guiBots.Add(&task, KEL::KCOwnership::NotOwned);
    EXPECT_TRUE(Move(5, 760));
    EXPECT_TRUE(Press());
    EXPECT_TRUE(Release());
    EXPECT_EQ(task.seen, 3);
    EXPECT_TRUE(screen->commands.empty());
    screen->guiBots.Remove(&task);
}

TEST_F(WindowTest, SecondTickFiresOncePerAccumulatedSecond) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen", KCShowMode::Immediate);
    // Four frames of 0.25 s add up to exactly 1 s, since 0.25 has no rounding error in a float.
    for (int i = 0; i < 4; ++i) Frame(0.25f);
    EXPECT_EQ(screen->seconds, 1);
    Frame(3.0f);  // one long frame: one call, and the count starts again
    EXPECT_EQ(screen->seconds, 2);
    // If the long frame had left its other 2 s in the count, this half second would fire again.
    Frame(0.5f);
    EXPECT_EQ(screen->seconds, 2);
}

TEST_F(WindowTest, RenderDrawsBackgroundAndWidgets) {
    Create("screen.xml");
    manager->Open("Screen", KCShowMode::Immediate);
    Frame();
    // Empties the list of draws made so far, so the final check sees only those of the render pass
    // that follows.
    TakeDraws();
    render->BeginFrame();
    manager->Render();
    render->EndFrame();
    EXPECT_FALSE(TakeDraws().empty());
}
