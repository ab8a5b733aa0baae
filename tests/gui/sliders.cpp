// Progress bars and both sliders on synthetic input: values, dragging,
// snapping, the buttons, and ranges or sizes that would divide by zero.
#include "tests/gui/KindsTestSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Callback.h"
#include "engine/gui/ProgressBar.h"
#include "engine/gui/Slider.h"

using namespace KEL;

namespace {

constexpr float kPi = 3.14159265358979323846f;

class Sliders : public kindstest::KindsTest {
protected:
    // The 390 x 30 strip has cells of 30 pixels.
    KC_GUI_SLIDER13* MakeSlider(const std::string& attributes) {
        widget = Make(("<SLIDER13 ID='8' TEXTURE='slider13.png' " + attributes + "/>").c_str());
        auto* s = As<KC_GUI_SLIDER13>(widget);
        if (s) s->LoadResources();
        return s;
    }
    // Moves, presses and (with release) lets go in the frames a window would.
    KCGuiEvent* PressAt(int x, int y) {
        NextFrame();
        Move(*widget, x, y);
        return Press(*widget);
    }
    KCGuiEvent* LetGo() {
        NextFrame();
        return Release(*widget);
    }
    float RunnerX(const KC_BASESLIDER& s) { return s.transforms[KC_BASESLIDER::Runner].position.x; }

    std::unique_ptr<KC_GUI_OBJECT> widget;
};

const char* kTrack = "START='100 300' END='400 300' BTN_DISTANCE='1.5' MIN='0' MAX='100' STEP='5' ";

std::vector<KS_VERTEX> AllVertices(const std::vector<KCRecordedDraw>& draws) {
    std::vector<KS_VERTEX> out;
    for (const auto& d : draws) out.insert(out.end(), d.vertices.begin(), d.vertices.end());
    return out;
}

}  // namespace

TEST_F(Sliders, ThirteenCellTrackGeometry) {
    KC_GUI_SLIDER13* s = MakeSlider(std::string(kTrack) + "VALUE='50'");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->cellWidth, 30.0f);
    EXPECT_EQ(s->transform->position, KS_VECTOR3(250, 300, 0));
    EXPECT_EQ(s->transforms[KC_BASESLIDER::Decrement].position.x, -135.0f);
    EXPECT_EQ(s->transforms[KC_BASESLIDER::Increment].position.x, 135.0f);
    EXPECT_EQ(s->buttonDistancePx, 45.0f);
    EXPECT_FLOAT_EQ(s->unitVector.x, 1.8f);
    EXPECT_NEAR(RunnerX(*s), 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(s->Angle(), 2 * kPi);
    EXPECT_FLOAT_EQ(s->meshes[KC_GUI_SLIDER13::Track]->transform->rotation.z, 1.5f * kPi);
    EXPECT_EQ(s->meshes[KC_GUI_SLIDER13::Track]->Height(), 270.0f - 90.0f);
    s->Draw();
    EXPECT_EQ(TakeDraws().empty(), false);

    KC_GUI_SLIDER13* down = MakeSlider("START='300 100' END='300 400'");
    EXPECT_FLOAT_EQ(down->Angle(), kPi / 2);
}

TEST_F(Sliders, DraggingTheRunnerSnapsTheValueAndStopsAtTheEnds) {
    KC_GUI_SLIDER13* s = MakeSlider(std::string(kTrack) + "VALUE='50'");
    static int changes = 0;
    changes = 0;
    s->valueChanged = std::make_unique<KCCallback>([](std::intptr_t) -> int32_t { return ++changes; });
    EXPECT_EQ(Type(PressAt(250, 300)), 7);  // the runner
    EXPECT_EQ(s->states[KC_BASESLIDER::Runner], 2);
    // 124 pixels from the decrement end: (124 - 45) / 1.8 = 43.9 units, floor
    // 43, minus 43 remainder 5: 40.
    NextFrame();
    EXPECT_EQ(Type(Move(*s, 239, 300)), 10);
    EXPECT_EQ(s->value, 40.0f);
    EXPECT_EQ(RunnerX(*s), -11.0f);  // the runner follows the pointer
    EXPECT_EQ(changes, 0);
    // Past maximum - step: the maximum, the runner at the increment end less the offset.
    EXPECT_EQ(Type(Move(*s, 360, 300)), 10);
    EXPECT_EQ(s->value, 100.0f);
    EXPECT_EQ(RunnerX(*s), 90.0f);
    EXPECT_EQ(Type(LetGo()), 10);
    EXPECT_EQ(s->states[KC_BASESLIDER::Runner], 1);
    EXPECT_EQ(changes, 1);

    // Leaving the track's ellipse during a drag ends it and snaps the runner.
    PressAt(340, 300);
    NextFrame();
    Move(*s, 252, 300);
    EXPECT_EQ(s->value, 50.0f);
    EXPECT_EQ(Type(Move(*s, 252, 500)), 10);
    EXPECT_FALSE(s->dragActive);
    EXPECT_NEAR(RunnerX(*s), 0.0f, 1e-4);
}

TEST_F(Sliders, ButtonsStepTheValueWithinTheRange) {
    KC_GUI_SLIDER13* s = MakeSlider(std::string(kTrack) + "VALUE='98'");
    EXPECT_EQ(Type(PressAt(385, 300)), 7);  // increment button
    // While a button is pressed the update pass answers every frame.
    KCGuiEvent* e = s->DispatchUpdate();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 0);
    EXPECT_EQ(Type(LetGo()), 10);
    EXPECT_EQ(s->value, 100.0f);
    EXPECT_EQ(s->meshes[KC_GUI_SLIDER13::IncMesh]->vertices[0].u, 4.0f / 13.0f);  // hover cell of the button
    Move(*s, 250, 250);
    PressAt(115, 300);
    LetGo();
    EXPECT_EQ(s->value, 95.0f);
    // A right press does nothing.
    NextFrame();
    Move(*s, 115, 300);
    EXPECT_EQ(Press(*s, 4), nullptr);
}

TEST_F(Sliders, UpdatePassHoversPressesAndStepsTheButtons) {
    KC_GUI_SLIDER13* s = MakeSlider(std::string(kTrack) + "VALUE='50'");
    // The pointer over the decrement button; the update pass does the rest.
    input->PointerMove(115, 300);
    s->cursorX = 115, s->cursorY = 300;
    EXPECT_EQ(Type(s->DispatchUpdate()), 3);
    EXPECT_EQ(s->states[KC_BASESLIDER::Decrement], 1);
    NextFrame();
    input->ButtonDown(1);
    EXPECT_EQ(Type(s->DispatchUpdate()), 7);
    NextFrame();
    EXPECT_EQ(Type(s->DispatchUpdate()), 0);  // held: answers with nothing, every frame
    input->ButtonUp(1);
    EXPECT_EQ(Type(s->DispatchUpdate()), 10);
    EXPECT_EQ(s->value, 45.0f);
    // Released away from the button: no step.
    NextFrame();
    input->ButtonDown(1);
    s->DispatchUpdate();
    s->cursorX = 160;
    NextFrame();
    input->ButtonUp(1);
    KCGuiEvent* e = s->DispatchUpdate();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 0);
    EXPECT_EQ(s->value, 45.0f);
    // Far from the track the update pass answers nothing at all.
    input->PointerMove(250, 600);
    EXPECT_EQ(s->DispatchUpdate(), nullptr);
}

TEST_F(Sliders, RangesAndStepsThatWouldDivideByZero) {
    // Minimum equal to maximum: no travel per unit, the runner at start + offset.
    KC_GUI_SLIDER13* flat = MakeSlider("START='100 300' END='400 300' MIN='5' MAX='5' VALUE='9'");
    EXPECT_EQ(flat->unitVector.x, 0.0f);
    EXPECT_EQ(flat->value, 5.0f);
    EXPECT_EQ(RunnerX(*flat), -90.0f);
    PressAt(160, 300);
    NextFrame();
    Move(*flat, 200, 300);
    EXPECT_EQ(flat->value, 5.0f);
    EXPECT_TRUE(std::isfinite(RunnerX(*flat)));
    LetGo();

    // A step of 0.5 does not snap.
    KC_GUI_SLIDER13* fine = MakeSlider("START='100 300' END='400 300' STEP='0.5' VALUE='50'");
    PressAt(250, 300);
    NextFrame();
    Move(*fine, 239, 300);
    EXPECT_EQ(fine->value, 43.0f);
    LetGo();

    // Start equal to end: no direction, nothing becomes NaN.
    KC_GUI_SLIDER13* dot = MakeSlider("START='200 200' END='200 200' VALUE='50'");
    EXPECT_TRUE(std::isfinite(dot->Angle()));
    PressAt(200, 200);
    NextFrame();
    Move(*dot, 201, 200);
    for (const auto& t : dot->transforms) EXPECT_TRUE(std::isfinite(t.position.x) && std::isfinite(t.rotation.z));
    EXPECT_TRUE(std::isfinite(dot->value));
    dot->SetValue(std::nanf(""));
    EXPECT_EQ(dot->value, 0.0f);
}

TEST_F(Sliders, SimpleSliderValueAndDrag) {
    widget = Make("<SIMPLESLIDER ID='9' PROGRESS='track.png' RUNNER='runner.png'><POSITION>500 500</POSITION>"
                  "</SIMPLESLIDER>");
    auto* s = As<KC_GUI_SIMPLE_SLIDER>(widget);
    ASSERT_NE(s, nullptr);
    s->SetValue(0.5f);  // before the meshes: kept
    s->LoadResources();
    EXPECT_EQ(s->halfTrack, 100.0f);
    EXPECT_EQ(s->travel, 80.0f);
    EXPECT_FLOAT_EQ(s->value, 0.5f);
    EXPECT_EQ(s->runner->transform->World().position.x, 500.0f);

    // The filled part runs from the track's left edge to the runner.
    s->Draw();
    const auto v = AllVertices(TakeDraws());
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[5].x - v[4].x, 50.0f);
    EXPECT_FLOAT_EQ(v[4].x, 450.0f);
    EXPECT_FLOAT_EQ(v[5].u, 0.75f);

    EXPECT_EQ(Move(*s, 500, 500), nullptr);
    EXPECT_EQ(Type(Press(*s)), 7);
    EXPECT_EQ(Type(Move(*s, 900, 500)), 9);
    EXPECT_FLOAT_EQ(s->value, 1.0f);
    EXPECT_EQ(Type(Move(*s, 0, 500)), 9);
    EXPECT_FLOAT_EQ(s->value, 0.0f);
    EXPECT_EQ(Type(KeyUp(*s, 65)), 8);  // any release ends the drag
    EXPECT_EQ(Move(*s, 600, 500), nullptr);

    // A runner wider than its track has no travel: the value stays 0.
    KC_GUI_SIMPLE_SLIDER narrow(1, "mid.png", "runner.png");
    narrow.SetValue(0.7f);
    narrow.LoadResources();
    EXPECT_EQ(narrow.value, 0.0f);
    EXPECT_TRUE(std::isfinite(narrow.runner->transform->position.x));
}

TEST_F(Sliders, ProgressBarFillsFromTheLeftEdge) {
    widget = Make("<PROGRESS_BAR ID='7' TEXTURE='bar.png'><POS>500 300</POS></PROGRESS_BAR>");
    auto* bar = As<KC_GUI_PROGRESS_BAR>(widget);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->event.id, 7);
    bar->LoadResources();
    EXPECT_EQ(bar->width, 200.0f);
    EXPECT_EQ(bar->height, 10.0f);
    bar->value = 0.25f;
    bar->ApplyValue();
    bar->Draw();
    const auto v = AllVertices(TakeDraws());
    ASSERT_EQ(v.size(), 8u);
    EXPECT_FLOAT_EQ(v[0].x, 400.0f);  // the empty bar, centred
    EXPECT_FLOAT_EQ(v[1].x, 600.0f);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f);
    EXPECT_FLOAT_EQ(v[4].x, 400.0f);  // the fill
    EXPECT_FLOAT_EQ(v[5].x, 450.0f);
    EXPECT_FLOAT_EQ(v[4].u, 0.5f);
    EXPECT_FLOAT_EQ(v[5].u, 0.625f);
    // Out-of-range fractions stay within the full half of the texture.
    bar->value = 7.0f;
    bar->ApplyValue();
    EXPECT_FLOAT_EQ(bar->fill.mesh.vertices[1].u, 1.0f);
    bar->value = -1.0f;
    bar->ApplyValue();
    EXPECT_FLOAT_EQ(bar->fill.mesh.Width(), 0.0f);
    bar->LoadResources();
    EXPECT_EQ(g_pResourceManager->Get("bar.png")->useCount, 2);  // one per sprite, not more
    bar->ReleaseResources();
    EXPECT_EQ(g_pResourceManager->Get("bar.png")->useCount, 0);
}
