#include "game/gameplay/Element.h"

#include "engine/graphics/GraphicsBridge.h"
#include "game/gameplay/LevelSettings.h"

namespace {

// Waits for the cell's open delay and then reveals it. The board update
// that first ticks it counts as time 0, so a delay of 0 reveals in the first
// board update after the open and a delay of d reveals d seconds of board
// updates later; no board update (a paused level) holds the reveal.
class gcOpenDelayTask : public KEL::KC_BASE {
public:
    gcOpenDelayTask(gcElement* cell, float delay) : m_cell(cell), m_delay(delay) { name = "open_delay"; }

    int32_t OnMessage(int32_t message, const KEL::KSTaskValue&, std::intptr_t) override {
        if (message == KEL::kTaskFinish) {
            m_elapsed = m_delay;
            return KEL::kTaskContinue;
        }
        if (message != KEL::kTaskTick) return KEL::kTaskContinue;
        if (m_started) m_elapsed += KEL::GfxFrameStep();
        m_started = true;
        if (m_elapsed < m_delay) return KEL::kTaskContinue;
        m_cell->Reveal();
        return KEL::kTaskDone;
    }

private:
    gcElement* m_cell;
    float m_delay;
    float m_elapsed = 0.0f;
    bool m_started = false;
};

}  // namespace

void StartAnimation(KEL::G_ANIMATION& animation) {
    animation.playing = true;
    animation.step = 1;
    animation.startDelay = 0.0f;
    animation.SetFrame(animation.reverese ? 0 : animation.frameCount - 1);
}

gcElement::gcElement(int32_t type_, int32_t row_, int32_t column_) : column(column_), row(row_), type(type_) {
    HangVisuals();
}

gcElement::~gcElement() { queue.Clear(); }

void gcElement::HangVisuals() {
    for (KEL::G_SPRITE* look : {static_cast<KEL::G_SPRITE*>(&selectionYes), static_cast<KEL::G_SPRITE*>(&selectionNo),
                                static_cast<KEL::G_SPRITE*>(&square), static_cast<KEL::G_SPRITE*>(&cross),
                                static_cast<KEL::G_SPRITE*>(&effect)}) {
        if (KEL::KS_TRANSFORM3* t = look->Transform()) t->parent = &transform;
    }
}

void gcElement::Place(float x, float y, int32_t w, int32_t h) {
    width = w;
    height = h;
    transform.position = KEL::KS_VECTOR3(x, y, 0.0f);
    left = x - static_cast<float>(w) * 0.5f;
    top = y - static_cast<float>(h) * 0.5f;
}

bool gcElement::Holds(float x, float y) const {
    return x >= left && x < left + static_cast<float>(width) && y >= top && y < top + static_cast<float>(height);
}

void gcElement::FitToCell(KEL::G_SPRITE& look) const {
    // One set of pictures serves every board: a look drawn at its own size
    // would spill over small cells (and leave gaps in large ones).
    if (width > 0 && height > 0) look.SetSize(static_cast<float>(width), static_cast<float>(height));
}

void gcElement::LoadVisuals(const gcLevelSettings& settings) {
    const KEL::G_ANIMATION* squareLook = settings.FindAnimation("square");
    const KEL::G_ANIMATION* crossLook = settings.FindAnimation("cross");
    hasSquareLook = squareLook != nullptr;
    hasCrossLook = crossLook != nullptr;
    square = squareLook ? *squareLook : KEL::G_ANIMATION();
    cross = crossLook ? *crossLook : KEL::G_ANIMATION();
    selectionYes = settings.selectionYes;
    selectionNo = settings.selectionNo;
    for (KEL::G_SPRITE* look : {static_cast<KEL::G_SPRITE*>(&selectionYes), static_cast<KEL::G_SPRITE*>(&selectionNo),
                                static_cast<KEL::G_SPRITE*>(&square), static_cast<KEL::G_SPRITE*>(&cross)})
        FitToCell(*look);
    HangVisuals();
}

bool gcElement::Open(int32_t tool, float delay, gcCommand_Open* command_, ResultCallback callback) {
    if (opened || !queue.Empty()) return false;
    command = command_;
    resultCallback = callback;
    queue.Add(new gcOpenDelayTask(this, delay));
    right = tool == type;
    return true;
}

void gcElement::Reveal() {
    opened = true;
    if (type == GEElement::Square)
        StartAnimation(square);
    else if (type == GEElement::Cross)
        StartAnimation(cross);
    if (resultCallback) resultCallback(command, this, right);
}

void gcElement::PlayEffect(const KEL::G_ANIMATION& animation) {
    effect = animation;
    FitToCell(effect);
    if (KEL::KS_TRANSFORM3* t = effect.Transform()) t->parent = &transform;
    StartAnimation(effect);
}

void gcElement::Update() {
    queue.Tick();
    square.Advance();
    cross.Advance();
    effect.Advance();
}
