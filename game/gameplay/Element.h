#pragma once
// gcElement: one cell of the nonogram board. It knows its grid place, its
// true content, its rectangle on the design canvas and its looks; asked to
// open with a tool after a delay, it reveals its content once the delay has
// run out (in a board update) and reports whether the tool matched.
#include <cstdint>

#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/Sprite.h"
#include "engine/tasks/Task.h"
#include "game/gameplay/ElementType.h"

class gcCommand_Open;
struct gcLevelSettings;

class gcElement {
public:
    // Called when the cell reveals itself.
    using ResultCallback = void (*)(gcCommand_Open* command, gcElement* cell, bool right);

    int32_t column = 0;
    int32_t row = 0;
    int32_t type = 0;  // GEElement::Type; other numbers count as not filled
    KEL::KS_TRANSFORM3 transform;
    gcCommand_Open* command = nullptr;  // of the pending or last open; not owned
    ResultCallback resultCallback = nullptr;
    KEL::KCBotQueue queue;  // the pending open-delay task; owned
    bool blocked = false;
    bool bonus = false;
    bool opened = false;
    bool right = false;
    // What opening the cell earned the player: coins (a bonus included) and
    // whether it granted a hint. Taking the move back gives them back.
    int32_t earnedCoins = 0;
    bool grantedHint = false;
    float left = 0.0f;
    float top = 0.0f;
    int32_t width = 0;
    int32_t height = 0;
    KEL::G_SPRITE selectionYes;
    KEL::G_SPRITE selectionNo;
    KEL::G_ANIMATION square;
    KEL::G_ANIMATION cross;
    KEL::G_ANIMATION effect;

    gcElement(int32_t type, int32_t row, int32_t column);
    // The visuals point at this cell's transform: a cell is never copied.
    gcElement(const gcElement&) = delete;
    gcElement& operator=(const gcElement&) = delete;
    ~gcElement();

    KEL::KS_POINT Point() const { return KEL::KS_POINT(column, row); }
    bool IsFilled() const { return type == GEElement::Square; }
    // Centre (x, y) and size: position, left and top follow.
    void Place(float x, float y, int32_t w, int32_t h);
    // True when the canvas point lies in the cell's rectangle (left and top
    // edges included, right and bottom edges belong to the next cell).
    bool Holds(float x, float y) const;

    // Copies the "square" and "cross" animations and the two selection
    // sprites from the level settings, sizes them to the cell and hangs them
    // on it. A look the effects do not define stays empty and is not drawn.
    void LoadVisuals(const gcLevelSettings& settings);
    // Schedules the reveal after delay seconds of board updates; false (and
    // nothing changes) when the cell is open or a reveal is pending.
    bool Open(int32_t tool, float delay, gcCommand_Open* command, ResultCallback callback);
    // End of the open delay: the cell shows its content and reports.
    void Reveal();
    // Copies the animation into the effect slot, sizes it to the cell, hangs
    // it on the cell and starts it.
    void PlayEffect(const KEL::G_ANIMATION& animation);
    // Per board update: the pending reveal, then the animations.
    void Update();
    bool IsPending() const { return !queue.Empty(); }
    // Whether an update would change nothing: no reveal pending and none of
    // the looks playing.
    bool IsIdle() const { return queue.Empty() && !square.playing && !cross.playing && !effect.playing; }

    // Whether LoadVisuals found a look of that kind.
    bool hasSquareLook = false;
    bool hasCrossLook = false;

private:
    void HangVisuals();
    // The look's quad takes the cell's size (when the cell has been placed).
    void FitToCell(KEL::G_SPRITE& look) const;
};

// Starting an animation: playing, step +1, no start delay, the first frame
// (or the last when the animation does not have its "reverese" flag) shown.
void StartAnimation(KEL::G_ANIMATION& animation);
