// The window manager: windows made from a scenes file by type name (unknown
// types and nameless files skipped), the stack ordered by layer, input
// offered from the top with modal windows blocking the rest, the modality
// walk, opening, queueing and closing by name, windows opened during a walk.
#include "engine/core/Callback.h"
#include "tests/windows/WindowTestSupport.h"

using namespace wintest;

namespace {

// The observer is set with a user value of 0, so Observe finds its list through this pointer. It
// is valid only between SetUp and TearDown of a ManagerTest.
std::vector<std::string>* g_observed = nullptr;

void Observe(std::intptr_t, const std::string& text) { g_observed->push_back(text); }

class ManagerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The base set-up has to come first, since the manager must exist before an observer can
        // be set on it, and the pointer is filled before the observer can report.
        g_observed = &observed;
        manager->observer.Set(0, &Observe);
    }
    void TearDown() override {
        // From here an observer report would go through a null pointer, so the base tear-down must
        // not cause one.
        g_observed = nullptr;
        WindowTest::TearDown();
    }
    // A plain window of a layer from text, kept by the manager.
    KCWindow* Plain(const std::string& name, unsigned layer, bool modal = false) {
        pugi::xml_document doc;
        // Both directions are momental and no delay is given, so these windows settle within a
        // frame or two and the tests can concentrate on order and modality.
        const std::string xml = "<w _type=\"G_WINDOW_SIMPLE\" _name=\"" + name + "\" layer=\"" +
                                std::to_string(layer) + "\" _modal=\"" + (modal ? "1" : "0") +
                                "\" _typeOpen=\"SH_MOMENTAL\" _typeClose=\"SH_MOMENTAL\"/>";
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        return manager->CreateFromDocument(doc, name + ".xml");
    }
    // Lists the stack from its front, which is the topmost window.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (KCWindow* w : manager->stack) out.push_back(w->name);
        return out;
    }
    std::vector<std::string> observed;
};

struct Activity {
    std::vector<std::string> calls;
};

// Logs "on" and "off" in the order the manager reports them. The Activity is reached by address
// and must outlive the callbacks.
void WatchActivity(KCWindow* w, Activity& a) {
    const auto user = reinterpret_cast<std::intptr_t>(&a);
    w->onActivated.Set(user, [](std::intptr_t u) { reinterpret_cast<Activity*>(u)->calls.push_back("on"); });
    w->onDeactivated.Set(user, [](std::intptr_t u) { reinterpret_cast<Activity*>(u)->calls.push_back("off"); });
}

}  // namespace

TEST_F(ManagerTest, ScenesFileCreatesWindowsByTypeAndSkipsUnknownOrNamelessFiles) {
    testing::internal::CaptureStderr();
    // The result is 1 although five windows are made, so it tells success, not a count. A manager
    // without a creator map gives 0 below.
    EXPECT_EQ(manager->LoadScenes("scenes.xml"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::string> names;
    for (const auto& w : manager->windows) names.push_back(w->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Screen", "Confirm", "EditName", "Fade_Transition", "Bar"}));
    // A skipped file does not stop the load, but each one is named on stderr, an unknown type
    // together with its type name.
    EXPECT_NE(err.find("unknown.xml"), std::string::npos) << err;
    EXPECT_NE(err.find("NO_SUCH_WINDOW"), std::string::npos) << err;
    EXPECT_NE(err.find("noname.xml"), std::string::npos) << err;
    EXPECT_NE(dynamic_cast<KCWindow_Confirm*>(manager->Find("Confirm")), nullptr);
    EXPECT_NE(dynamic_cast<KCWindow_Editbox*>(manager->Find("EditName")), nullptr);
    EXPECT_NE(dynamic_cast<TestScreen*>(manager->Find("Screen")), nullptr);  // registered by the test
    for (const auto& w : manager->windows) EXPECT_EQ(w->manager, manager.get());
    // An unknown name gives null from each of the four calls, so callers have to check the result.
    EXPECT_EQ(manager->Find("Nowhere"), nullptr);
    EXPECT_EQ(manager->Open("Nowhere"), nullptr);
    EXPECT_EQ(manager->Enqueue("Nowhere"), nullptr);
    EXPECT_EQ(manager->Close("Nowhere"), nullptr);

    // Without a creator map nothing is made, from the scenes or one file.
    KCWindowManager bare(&table);
    EXPECT_EQ(bare.LoadScenes("scenes.xml"), 0);
    EXPECT_EQ(bare.CreateFromFile("confirm.xml"), nullptr);
    EXPECT_TRUE(bare.windows.empty());
}

TEST_F(ManagerTest, MissingWindowFileIsTheFatalLoadingError) {
    // EXPECT_EXIT runs the call in a child process, so the fatal exit with code 255 does not end
    // the test run. The last argument is a pattern for stderr, and an empty one accepts any text.
    EXPECT_EXIT(manager->CreateFromFile("absent.xml"), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(manager->CreateFromFile("truncated.xml"), testing::ExitedWithCode(255), "truncated.xml");
    EXPECT_EXIT(manager->LoadScenes("absent_scenes.xml"), testing::ExitedWithCode(255), "absent_scenes.xml");
}

// A window built around an object its registration hands it.
struct Owner {
    int made = 0;
};
class OwnedWindow : public KCWindow {
public:
    // Counts constructions, so the test can tell registering a type from making a window of it.
    explicit OwnedWindow(Owner& o) : owner(o) { ++owner.made; }
    void OnCommand(int32_t) override {}
    Owner& owner;
};

TEST_F(ManagerTest, CreatorMapHoldsTheEngineTypesAndALaterRegistrationReplaces) {
    const WindowCreatorMap map;
    // Type names match exactly: the lower-case spelling of a known type and the empty string are
    // both unknown and give null.
    const struct {
        const char* type;
        bool made;
    } cases[] = {{"G_WINDOW_CONFIRM", true}, {"G_WINDOW_EDITBOX", true}, {"G_WINDOW_SIMPLE", true},
                 {"g_window_simple", false}, {"TEST_SCREEN", false}, {"", false}};
    for (const auto& c : cases) {
        // Create hands over a raw pointer that the caller owns, hence the unique_ptr around each
        // result.
        std::unique_ptr<KCWindow> w(map.Create(c.type));
        EXPECT_EQ(w != nullptr, c.made) << c.type;
        EXPECT_EQ(map.Has(c.type), c.made) << c.type;
    }
    std::unique_ptr<KCWindow> simple(map.Create("G_WINDOW_SIMPLE"));
    EXPECT_NE(dynamic_cast<KCWindow_Simple*>(simple.get()), nullptr);
    EXPECT_EQ(simple->name, "gWidnow");  // not loaded yet

    WindowCreatorMap types;
    types.Register("TEST_REGISTERED", []() -> KCWindow* { return new KCWindow_Simple; });
    // A null creator leaves the earlier registration in place, so the next Create still gives a
    // simple window. The later registration of the confirm class does replace it.
    types.Register("TEST_REGISTERED", nullptr);  // ignored
    std::unique_ptr<KCWindow> made(types.Create("TEST_REGISTERED"));
    EXPECT_NE(dynamic_cast<KCWindow_Simple*>(made.get()), nullptr);
    types.Register<KCWindow_Confirm>("TEST_REGISTERED");
    made.reset(types.Create("TEST_REGISTERED"));
    EXPECT_NE(dynamic_cast<KCWindow_Confirm*>(made.get()), nullptr);
    EXPECT_FALSE(map.Has("TEST_REGISTERED"));  // maps are separate

    Owner owner;
    // The owner is passed on by reference to each window made, so it must outlive them.
    // Registering makes none: the count is 1 only after Create.
    types.Register<OwnedWindow>("TEST_OWNED", owner);
    made.reset(types.Create("TEST_OWNED"));
    auto* owned = dynamic_cast<OwnedWindow*>(made.get());
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(&owned->owner, &owner);
    EXPECT_EQ(owner.made, 1);
}

TEST_F(ManagerTest, StackIsOrderedByLayerAndTheNewestOfALayerStandsAbove) {
    Plain("Low", 10);
    Plain("High", 50);
    Plain("LowToo", 10);
    manager->Open("High");
    manager->Open("Low");
    manager->Open("LowToo");
    // High was opened first but its layer of 50 keeps it on top. Low and LowToo share layer 10,
    // where the later one goes above.
    EXPECT_EQ(Names(), (std::vector<std::string>{"High", "LowToo", "Low"}));
    EXPECT_EQ(observed, (std::vector<std::string>{"open.High", "open.Low", "open.LowToo"}));
    EXPECT_EQ(manager->FindShown("Low"), manager->Find("Low"));
    EXPECT_EQ(manager->FindShown("Screen"), nullptr);
}

TEST_F(ManagerTest, InputGoesFromTheTopAndAModalWindowBlocksTheRest) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    Create("confirm.xml");
    KCWindow* bar = Create("bar.xml");
    manager->Open("Screen", KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    // Nothing above: the screen's button takes the click.
    EXPECT_TRUE(Click(CentreX(-100), CentreY(0)));
    EXPECT_EQ(observed.back(), "click.Screen.10");
    // A non-modal window above that does not take the input lets it through.
    manager->Open("Bar", KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return !bar->animating; }));
    EXPECT_TRUE(Click(CentreX(-100), CentreY(0)));
    EXPECT_EQ(screen->commands, (std::vector<int>{10, 10}));
    // With no modal window on the stack, a click that no widget wants is reported as not taken.
    EXPECT_FALSE(Click(3, 700));
    // A modal window under a higher window: the higher one gets the input
    // first; what it does not take stops at the modal window.
    bar->Hide(KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return manager->FindShown("Bar") == nullptr; }));
    // The layer is changed while the bar is off the stack, and the next Open places it by the new
    // value. With 60 it stands above the confirm window, with its former 20 it would not be sure
    // to.
    bar->layer = 60;
    manager->Open("Confirm", KCShowMode::Immediate);
    manager->Open("Bar", KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return !bar->animating && !manager->Find("Confirm")->animating; }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Bar", "Confirm", "Screen"}));
    EXPECT_TRUE(Click(CentreX(-100), CentreY(0)));
    // The same spot gave false before. The modal window now swallows what the bar leaves, so the
    // click counts as taken though no widget got it.
    EXPECT_TRUE(Click(3, 700));
    EXPECT_TRUE(Move(3, 3));
    EXPECT_EQ(screen->commands.size(), 2u);
    EXPECT_TRUE(Click(512, 40));
    EXPECT_EQ(observed.back(), "click.Bar.7");
}

TEST_F(ManagerTest, ModalityIsWalkedAfterTheStackIsSorted) {
    KCWindow* top = Plain("Top", 20);
    KCWindow* under = Plain("Under", 1);
    KCWindow* dialog = Plain("Dialog", 5, true);
    Activity topA, underA, dialogA;
    WatchActivity(top, topA);
    WatchActivity(under, underA);
    WatchActivity(dialog, dialogA);
    manager->Open("Top");
    manager->Open("Under");
    // A modal window opened below a higher one: the higher stays active,
    // the lower is blocked.
    manager->Open("Dialog");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Top", "Dialog", "Under"}));
    EXPECT_EQ(topA.calls, (std::vector<std::string>{"on"}));
    EXPECT_EQ(dialogA.calls, (std::vector<std::string>{"on"}));
    // Under has a single entry: opening it while no modal window was on the stack reported no
    // activation. Only the walk after Dialog was opened tells it that it is blocked.
    EXPECT_EQ(underA.calls, (std::vector<std::string>{"off"}));
    // A window pushed below the modal one is deactivated at once.
    KCWindow* late = Plain("Late", 2);
    Activity lateA;
    WatchActivity(late, lateA);
    manager->Open("Late");
    EXPECT_EQ(lateA.calls, (std::vector<std::string>{"off"}));
    // The modal window leaving the stack activates what it blocked.
    dialog->Hide();
    // Hiding needs frames to finish, and the blocked windows are activated only when the modal one
    // has left the stack.
    Frame();
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Top", "Late", "Under"}));
    EXPECT_EQ(underA.calls.back(), "on");
}

TEST_F(ManagerTest, QueueShowsOneWindowAfterAnother) {
    for (const char* n : {"First", "Second", "Third"}) Plain(n, 10);
    manager->Enqueue("First");
    manager->Enqueue("Second");
    manager->Enqueue("Third");
    Frame();
    // All three share a layer and were queued before the first frame, yet only the first is
    // opened. The others wait until it has left the stack.
    EXPECT_EQ(Names(), (std::vector<std::string>{"First"}));
    manager->FindShown("First")->Hide();
    Frame();  // First leaves, Second opens
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Second"}));
    manager->FindShown("Second")->Hide();
    Frame();
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Third"}));
    // A window on show keeps its place in the queue until it leaves, so the one entry left is
    // Third itself.
    EXPECT_EQ(manager->queue.size(), 1u);
}

TEST_F(ManagerTest, TwoWindowsEndingTogetherLeaveInTwoFramesUpperFirst) {
    Plain("A", 30);
    Plain("B", 10);
    manager->Open("A");
    manager->Open("B");
    Frame();
    // Drops the two open reports, so only the closing ones are compared.
    observed.clear();
    manager->FindShown("A")->Hide();
    manager->FindShown("B")->Hide();
    // Both hides can end in this frame, but a walk takes only one finished window off the stack,
    // starting from the top. B follows in the next frame.
    Frame();
    EXPECT_EQ(observed, (std::vector<std::string>{"close.A"}));
    Frame();
    EXPECT_EQ(observed, (std::vector<std::string>{"close.A", "close.B"}));
    EXPECT_TRUE(manager->stack.empty());
}

namespace {

// Lets the two callbacks below reach the manager without a user value. The test sets it before any
// callback can run and clears it at its end.
KCWindowManager* g_manager = nullptr;

void OpenPopup(std::intptr_t, int32_t) { g_manager->Open("Popup"); }

int32_t OpenPopupOnEnter(std::intptr_t) {
    g_manager->Open("Popup");
    return 0;
}

}  // namespace

TEST_F(ManagerTest, WindowsOpenedDuringAWalkJoinTheStackAfterIt) {
    g_manager = manager.get();
    auto* screen = CreateAs<TestScreen>("screen.xml");
    KCWindow* popup = Plain("Popup", 10);
    Activity popupA;
    WatchActivity(popup, popupA);
    manager->Open("Screen", KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    // From a click handler: the release is not offered to the new window.
    screen->onClick.Set(0, &OpenPopup);
    EXPECT_TRUE(Click(CentreX(-100), CentreY(0)));
    // Popup and Screen share layer 10, so the newer Popup stands above.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Popup", "Screen"}));
    popup->Hide();
    Frame();
    Frame();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Screen"}));

    // From a hover callback of the pointer-move walk: also after the walk.
    screen->onClick.Reset();
    KEL::KC_GUI_OBJECT* button = screen->FindWidget(10);
    button->onEnter = std::make_unique<KCCallback>(&OpenPopupOnEnter);
    // The pointer still rests on the button from the click. It has to leave first, or the next
    // move would not count as entering.
    Move(3, 3);
    EXPECT_TRUE(Move(CentreX(-100), CentreY(0)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Popup", "Screen"}));
    g_manager = nullptr;
}

TEST_F(ManagerTest, CloseReleasesResourcesWithoutHidingAndOpenConfirmChecksTheClass) {
    auto* screen = CreateAs<TestScreen>("screen.xml");
    manager->Open("Screen", KCShowMode::Immediate);
    ASSERT_TRUE(RunUntil([&] { return !screen->animating; }));
    ASSERT_GT(Uses("button.png"), 0);
    // The screen is at rest, so Close frees its resources at once. It stays shown and on the
    // stack: leaving the stack takes a Hide.
    EXPECT_EQ(manager->Close("Screen"), screen);
    EXPECT_FALSE(screen->prepared);
    EXPECT_TRUE(screen->shown);
    EXPECT_EQ(manager->FindShown("Screen"), screen);
    EXPECT_EQ(Uses("button.png"), 0);

    // A window of that name that is no confirm window is left alone.
    int answers = 0;
    // No window named Bar exists yet, so this null comes from the failed lookup. The second call
    // finds one of the wrong class, returns null too and must not open it.
    EXPECT_EQ(manager->OpenConfirm("Bar", reinterpret_cast<std::intptr_t>(&answers), nullptr), nullptr);
    Create("bar.xml");
    EXPECT_EQ(manager->OpenConfirm("Bar", reinterpret_cast<std::intptr_t>(&answers), nullptr), nullptr);
    EXPECT_EQ(manager->FindShown("Bar"), nullptr);
    Create("confirm.xml");
    KCWindow_Confirm* confirm = manager->OpenConfirm(
        "Confirm", reinterpret_cast<std::intptr_t>(&answers), [](std::intptr_t u, int32_t) { ++*reinterpret_cast<int*>(u); });
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(manager->FindShown("Confirm"), confirm);
    EXPECT_TRUE(static_cast<bool>(confirm->onAnswer));
}
