// The in-level controls at work on the heart level: the tool switch
// choosing what the buttons open cells with, the reset-selection button,
// the hint button spending a hint, the pause button and the shop button.
#include <algorithm>

#include "engine/windows/WindowManager.h"
#include "tests/gameplay/controls_support.h"

namespace {

using controlstest::ControlsTest;

TEST_F(ControlsTest, ToolSwitchChangesTheToolOnlyOnALeftPress) {
    StartLevel();
    EXPECT_EQ(gameplay->ToolForButton(1), GEElement::Square);
    EXPECT_EQ(gameplay->ToolForButton(2), GEElement::Cross);
    const KEL::KS_POINT p = SwitchPoint();
    ASSERT_GE(p.x, 0);
    input->pointer = p;
    gameplay->OnPointerMove();

    // Presses of other buttons and keys over the switch leave it alone.
    for (int32_t code : {2, 4, 13, 65}) {
        delegates.actions.clear();
        input->keys[code] = 1;
        EXPECT_EQ(set->PointerDown(code), 0) << code;
        input->keys[code] = 255;
        set->PointerUp(code);
        input->keys[code] = 0;
        EXPECT_TRUE(set->IsFillChecked()) << code;
        EXPECT_TRUE(delegates.actions.empty()) << code;
    }

    // A left press flips it: the left button crosses, the right one fills.
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), -109);
    input->keys[1] = 0;
    EXPECT_FALSE(set->IsFillChecked());
    EXPECT_EQ(delegates.actions, std::vector<int32_t>{gcControlAction::ToolChanged});
    EXPECT_EQ(gameplay->ToolForButton(1), GEElement::Cross);
    EXPECT_EQ(gameplay->ToolForButton(2), GEElement::Square);

    // The board now crosses with the left button: a filled cell crossed is
    // an error.
    const int32_t errors = gameplay->Errors();
    Move(1, {1, 1}, {1, 1});
    Frames(3);
    EXPECT_TRUE(Cell(1, 1)->opened);
    EXPECT_EQ(gameplay->Errors(), errors + 1);

    // Blocked, it ignores even a left press.
    gameplay->OnCommandString("control::check_mode::is_block::true");
    input->pointer = p;
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), 0);
    input->keys[1] = 0;
    EXPECT_FALSE(set->IsFillChecked());
    // The tool command sets it either way, even while the knob still slides.
    gameplay->OnCommandString("control::check_mode::tool::true");
    EXPECT_TRUE(set->IsFillChecked());
}

TEST_F(ControlsTest, ResetSelectionButtonLightsOnASelectionAndCancelsItOnRelease) {
    StartLevel();
    gcControl_ButtonResetSelection& reset = set->ResetSelection();
    const KEL::KS_VECTOR3 button = Centre(reset.Sprite());
    frametest::SetFrameStep(1.0f);  // each colour change ends in one frame
    // A colour task takes its start in its first tick and ends in the next.
    auto colour = [&] {
        set->UpdateControls();
        set->UpdateControls();
        return reset.Sprite().mesh.vertices[0].color;
    };
    EXPECT_EQ(colour(), reset.BeginColor());

    // A press on a cell begins a selection: the button lights.
    PointAt(1, 1);
    Press();
    EXPECT_TRUE(reset.Lit());
    EXPECT_EQ(colour(), reset.MidColor());
    // Dragged onto the button: end colour; off again: mid colour.
    PointerTo(button.x, button.y);
    gameplay->OnPointerMove();
    EXPECT_TRUE(reset.Hover());
    EXPECT_EQ(colour(), reset.EndColor());
    PointAt(1, 1);
    gameplay->OnPointerMove();
    EXPECT_EQ(colour(), reset.MidColor());
    PointerTo(button.x, button.y);
    gameplay->OnPointerMove();
    log->Take();

    // Released on it: the selection is cancelled as the player's reset and
    // no cell opens.
    Release();
    Frames(3, 1.0f);
    EXPECT_FALSE(reset.Lit());
    EXPECT_FALSE(reset.Hover());
    const std::vector<int32_t> ids = log->Take();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 16), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 17), ids.end());
    EXPECT_FALSE(Cell(1, 1)->opened);
    EXPECT_EQ(reset.Sprite().mesh.vertices[0].color, reset.BeginColor());
    EXPECT_EQ(delegates.actions.back(), gcControlAction::ResetSelection);

    // Dark, a release over it opens the feedback window once; it hides
    // itself when shown.
    EXPECT_EQ(set->PointerUp(1), 0);
    EXPECT_EQ(set->PointerUp(1), 0);
    EXPECT_EQ(windows.opened, std::vector<std::string>{"GP_FeedBack_Reset"});
    windows.FinishShow();
    EXPECT_EQ(windows.hidden, std::vector<std::string>{"GP_FeedBack_Reset"});
    // The middle button does nothing.
    EXPECT_EQ(set->PointerUp(4), 0);
    EXPECT_EQ(windows.opened.size(), 1u);

    // "focus" lights the end colour wherever the pointer is; once lit, a
    // release anywhere then resets, as the hover flag says so.
    reset.Light();
    gameplay->OnCommandString("control::reset_selection::focus::true");
    EXPECT_EQ(colour(), reset.EndColor());
    PointerTo(10, 700);
    EXPECT_EQ(set->PointerUp(2), -109);
    EXPECT_FALSE(reset.Lit());
    // "reset" performs the action by command.
    reset.Light();
    delegates.actions.clear();
    gameplay->OnCommandString("control::reset_selection::reset");
    EXPECT_EQ(delegates.actions, std::vector<int32_t>{gcControlAction::ResetSelection});
    EXPECT_FALSE(reset.Lit());
}

TEST_F(ControlsTest, HintButtonSpendsOneHintAfterItsSlideAndTheShopButtonTakesOver) {
    host.items.SetInt("hint_start", 1);
    StartLevel();
    ASSERT_EQ(gameplay->Hints(), 1);
    gcControl_ButtonHint& hint = set->Hint();
    EXPECT_EQ(hint.Count(), 1);
    EXPECT_EQ(set->Store().Count(), 1u);
    Frames(5);
    const KEL::KS_VECTOR3 at = Centre(hint.ButtonSprite());
    EXPECT_NEAR(at.x, 0.88f * 1024.0f, 0.01f);
    EXPECT_NEAR(at.y, 0.55f * 768.0f, 0.01f);

    // The right button does nothing; a left press is taken and blocks the
    // button, so a second press spends nothing more.
    PointerTo(at.x, at.y);
    input->keys[2] = 1;
    EXPECT_EQ(set->PointerDown(2), 0);
    input->keys[2] = 0;
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), -109);
    EXPECT_EQ(set->PointerDown(1), 0);
    input->keys[1] = 0;
    EXPECT_TRUE(hint.Blocked());
    EXPECT_EQ(gameplay->HintsUsed(), 0);  // not before the slide-out ended

    // The slide out (0.3 s) ends; the level's hint flies to a cell.
    Frames(6);
    EXPECT_EQ(gameplay->HintsUsed(), 1);
    EXPECT_EQ(gameplay->Hints(), 0);
    EXPECT_TRUE(gameplay->HintFlying() || gameplay->InputLocked());
    EXPECT_EQ(hint.Count(), 0);
    EXPECT_FALSE(hint.Blocked());
    EXPECT_EQ(set->Store().Count(), 0u);
    // Its slide-out left it one picture height lower.
    EXPECT_NEAR(hint.ButtonSprite().Transform()->position.y, hint.HiddenPosition().y, 0.01f);
    EXPECT_GT(hint.HiddenPosition().y, hint.ShownPosition().y);
    // No hint left: a press where the hint button was takes nothing from it.
    Frames(40);
    ASSERT_FALSE(gameplay->InputLocked());
    EXPECT_EQ(hint.OnPointerDown(1), 0);

    // The shop button slid in; a press on it opens the shop.
    KEL::KC_GUI_BUTTON5* shop = set->Store().Button();
    const KEL::KS_VECTOR3 shopAt = shop->transform->World().position;
    EXPECT_NEAR(shop->transform->position.y, set->Store().ShownPosition().y, 0.01f);
    PointerTo(shopAt.x, shopAt.y);
    gameplay->OnPointerMove();
    Press();
    input->keys[1] = 0;
    EXPECT_EQ(windows.opened, std::vector<std::string>{"Shop"});

    // Without a shop window nothing is taken.
    windows.known.erase("Shop");
    gameplay->OnPointerMove();
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), 0);
    input->keys[1] = 0;

    // Hints bought in the shop bring the hint button back, usable at once;
    // a block by command is not lifted by them.
    gameplay->OnCommandString("control::hint::is_block::true");
    gameplay->OnCommandString("buy::refill_hint");
    EXPECT_TRUE(hint.Blocked());
    gameplay->OnCommandString("control::hint::is_block::false");
    set->SetHintCount(0);
    gameplay->OnCommandString("buy::refill_hint");
    EXPECT_EQ(hint.Count(), 8);  // four more on the four the first purchase gave
    EXPECT_FALSE(hint.Blocked());
    Frames(5);
    PointerTo(at.x, at.y);
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), -109);
}

TEST_F(ControlsTest, HintStripShowsTheCountsFrame) {
    StartLevel();
    gcControl_ButtonHint& hint = set->Hint();
    // Count c: column c mod 5, row c div 5 of the strip.
    const struct {
        int32_t count;
        float u0, v0;
    } cases[] = {{1, 0.2f, 0.0f}, {4, 0.8f, 0.0f}, {5, 0.0f, 1.0f}, {7, 0.4f, 1.0f}};
    for (const auto& c : cases) {
        hint.SetCount(c.count);
        const KEL::KS_VERTEX* v = hint.ButtonSprite().mesh.vertices;
        EXPECT_NEAR(v[0].u, c.u0, 1e-5f) << c.count;
        EXPECT_NEAR(v[2].u, c.u0 + 0.2f, 1e-5f) << c.count;
        EXPECT_NEAR(v[0].v, c.v0, 1e-5f) << c.count;
        EXPECT_NEAR(v[2].v, c.v0 + 1.0f, 1e-5f) << c.count;
    }
    // One frame wide, centred on its place.
    EXPECT_FLOAT_EQ(hint.ButtonSprite().width, 64.0f);
    EXPECT_FLOAT_EQ(hint.ButtonSprite().Transform()->pivot.x, 32.0f);
}

TEST_F(ControlsTest, NoHintsAtTheStartShowsTheShopButtonWhichOpensTheShopOnThePress) {
    host.items.SetInt("hint_start", 0);
    StartLevel();
    EXPECT_EQ(set->Hint().Count(), 0);
    Frames(5);
    KEL::KC_GUI_BUTTON5* shop = set->Store().Button();
    const KEL::KS_VECTOR3 at = shop->transform->World().position;
    PointerTo(at.x, at.y);
    gameplay->OnPointerMove();
    // Blocked, it ignores the press.
    gameplay->OnCommandString("control::store::is_block::1");
    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), 0);
    gameplay->OnCommandString("control::store::is_block::0");
    EXPECT_EQ(set->PointerDown(1), -109);
    EXPECT_EQ(windows.opened, std::vector<std::string>{"Shop"});
}

TEST_F(ControlsTest, PauseButtonTakesThePressAndOpensTheMenuOnTheRelease) {
    StartLevel();
    KEL::KC_GUI_BUTTON5* button = set->Pause().Button();
    const KEL::KS_VECTOR3 at = button->transform->World().position;
    EXPECT_FLOAT_EQ(at.x, 44.0f);  // the button's centre
    PointerTo(at.x, at.y);
    gameplay->OnPointerMove();

    // The middle button is not a click.
    input->keys[4] = 1;
    EXPECT_EQ(set->PointerDown(4), 0);
    input->keys[4] = 255;
    EXPECT_EQ(set->PointerUp(4), 0);
    input->keys[4] = 0;

    input->keys[1] = 1;
    EXPECT_EQ(set->PointerDown(1), -109);
    EXPECT_TRUE(windows.opened.empty());
    input->keys[1] = 255;
    EXPECT_EQ(set->PointerUp(1), -109);
    input->keys[1] = 0;
    EXPECT_EQ(windows.opened, std::vector<std::string>{"GP_Menu"});

    // While the level is paused its controls stand still: the hint button
    // does not slide.
    gameplay->Pause();
    ASSERT_TRUE(gameplay->Paused());
    set->SetHintCount(0);
    const float y = set->Hint().ButtonSprite().Transform()->position.y;
    Frames(5);
    EXPECT_FLOAT_EQ(set->Hint().ButtonSprite().Transform()->position.y, y);
    gameplay->Resume();
    Frames(5);
    EXPECT_NEAR(set->Hint().ButtonSprite().Transform()->position.y, set->Hint().HiddenPosition().y, 0.01f);
}

// A window type of this test only: the feedback window needs nothing more.
class FeedbackWindow : public KCWindow {
public:
    void OnCommand(int32_t) override {}
};

TEST_F(ControlsTest, FeedbackWindowThroughTheWindowManagerShowsOnceAndHidesItself) {
    WindowCreatorMap types;
    types.Register<FeedbackWindow>("CONTROLS_TEST_FEEDBACK");
    KCWindowManager manager(nullptr, &types);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<w _type=\"CONTROLS_TEST_FEEDBACK\" _name=\"GP_FeedBack_Reset\" "
                                "_typeOpen=\"SH_MOMENTAL\" _typeClose=\"SH_MOMENTAL\"/>"));
    KCWindow* feedback = manager.CreateFromDocument(doc, "feedback.xml");
    ASSERT_NE(feedback, nullptr);
    std::vector<std::string> told;
    manager.observer.Set(reinterpret_cast<std::intptr_t>(&told), [](std::intptr_t user, const std::string& text) {
        reinterpret_cast<std::vector<std::string>*>(user)->push_back(text);
    });
    gcControlWindowManager seam(manager);
    EXPECT_FALSE(seam.Open("GP_Menu"));  // no such window
    gcControlServices services;
    services.bus = &bus;
    services.windows = &seam;
    set = std::make_unique<gcControlSet>(*gameplay, services);
    ASSERT_TRUE(set->Load());
    ASSERT_TRUE(Load());
    bus.Flush();

    const KEL::KS_VECTOR3 button = Centre(set->ResetSelection().Sprite());
    PointerTo(button.x, button.y);
    EXPECT_EQ(set->PointerUp(1), 0);
    for (int i = 0; i < 5; ++i) manager.Update();
    // Shown, then its shown callback started the hide: off the stack, the
    // callback gone.
    EXPECT_FALSE(seam.IsShown("GP_FeedBack_Reset"));
    EXPECT_FALSE(bool(feedback->onShown));
    EXPECT_EQ(std::count(told.begin(), told.end(), "open.GP_FeedBack_Reset"), 1);
    // A second release opens it again, and it hides again.
    EXPECT_EQ(set->PointerUp(1), 0);
    for (int i = 0; i < 5; ++i) manager.Update();
    EXPECT_FALSE(seam.IsShown("GP_FeedBack_Reset"));
    EXPECT_EQ(std::count(told.begin(), told.end(), "open.GP_FeedBack_Reset"), 2);
    set.reset();
}


}  // namespace
