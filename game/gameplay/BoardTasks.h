#pragma once
// What the board asks of its animation and scripted-drag tasks. The board
// parses its text commands into these requests; a factory turns them into
// tasks for the board's task list. Without a factory the requests are
// dropped (the board still blocks cells, keeps its lists and so on).
#include <cstdint>
#include <vector>

#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/tasks/Task.h"

class gcElement;
class gcProcess;

enum class gcEffectKind : int32_t { Line, Random, Cell };
// The board list an effect runs over; Cells: explicit points of the command.
enum class gcEffectTarget : int32_t { All, Filled, FilledAndOpened, Selected, Cells };

// "line", "random", "cell"; anything else is the random effect.
gcEffectKind ParseEffectKind(const std::string& text);
// "all", "filled", "filled_and_opened", "selected", "cell"; anything else all.
gcEffectTarget ParseEffectTarget(const std::string& text);

struct gcBoardEffectRequest {
    gcEffectKind kind = gcEffectKind::Random;
    gcEffectTarget target = gcEffectTarget::All;
    // The cells as they are now.
    std::vector<gcElement*> cells;
    // The board list the cells come from (read again by effects that
    // reshuffle); null for explicit cells, which the task keeps a copy of.
    const std::vector<gcElement*>* list = nullptr;
    // The animation from the effects' map; never null in a request.
    const KEL::G_ANIMATION* animation = nullptr;
    float first = 0.0f;   // cell: t; line: duration; random: total time
    float second = 0.0f;  // start delay in seconds
    float third = 0.0f;   // random: interval; cell: extra time
};

struct gcBoardDragRequest {
    bool opens = false;  // "fill" opens the cells at the end, "selection" only selects
    KEL::KS_POINT from;
    KEL::KS_POINT to;
    float duration = 0.0f;
    float delay = 0.0f;
    int32_t tool = 100;
    gcProcess* board = nullptr;
};

class gcBoardTaskFactory {
public:
    virtual ~gcBoardTaskFactory() = default;
    // A new task for the board's task list, or null.
    virtual KEL::KC_BASE* CreateEffect(const gcBoardEffectRequest& request) = 0;
    virtual KEL::KC_BASE* CreateDrag(const gcBoardDragRequest& request) = 0;
};
