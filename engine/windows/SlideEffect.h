#pragma once
// KCSlideEffect: turns the pages of a paged grid. A press inside the swipe
// rectangle starts a drag that moves the pages' transform with the pointer;
// the release decides whether the drag turns to the next or previous page (a
// quick flick, or a slow drag released near an edge) or snaps back; every
// turn is a KC_BOT_TRANSFORM at a fixed speed. The delegate (the pages)
// hears the start of each drag and every finished turn.
#include <cstdint>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Values.h"
#include "engine/tasks/Task.h"

class KCSlideEffectDelegate {
public:
    virtual ~KCSlideEffectDelegate() = default;
    virtual void OnSlideStarted() = 0;
    virtual void OnPageChanged(int32_t page) = 0;
};

// How pages follow one another.
enum KCTurnType : int32_t {
    kTurnSlideHorizontal = 0,
    kTurnSlideVertical = 1,
    kTurnMomental = 2,  // no swiping; turns jump
};

class KCSlideEffect : public KEL::KC_BASE {
public:
    // A drag must move the pages this far before its release can turn.
    static constexpr float kTurnDistance = 100.0f;
    // A release this soon after the press is a flick.
    static constexpr double kFlickSeconds = 0.5;
    // A drag shorter than this lets the release through as a click.
    static constexpr float kClickSlop = 4.0f;

    KEL::KCBotList pageTurns;  // the running turn
    int32_t enabled = 1;
    int32_t turnType = kTurnSlideHorizontal;
    int32_t pageCount = 1;
    float speed = 1500.0f;  // pixels per second of a turn
    float x0 = 412.0f, y0 = 284.0f, x1 = 612.0f, y1 = 484.0f;  // where a drag may start
    float turnOffsetX = 1024.0f, turnOffsetY = 768.0f;
    KCSlideEffectDelegate* delegate = nullptr;     // not owned
    KEL::KS_TRANSFORM3* baseTransform = nullptr;  // the pages' transform; not owned
    KCCallback turnDone;                          // given to every turn
    bool dragging = false;
    int32_t currentPage = 0;
    int32_t targetPage = 0;
    int32_t lastX = 0, lastY = 0;
    double dragStartTime = 0.0;
    std::vector<KEL::KS_TRANSFORM3> pageTransforms;  // one per page
    float zoneLeft = 0.0f, zoneTop = 0.0f, zoneRight = 0.0f, zoneBottom = 0.0f;

    KCSlideEffect();
    KCSlideEffect(const KCSlideEffect&) = delete;
    KCSlideEffect& operator=(const KCSlideEffect&) = delete;

    // 1 ticks the turn; 47, 48 (-109 when the release ended a drag that
    // moved the pages) and 49 drive the drag.
    int32_t OnMessage(int32_t message, const KEL::KSTaskValue& value, std::intptr_t param) override;

    // Release zones: the outer quarters of the rectangle along the turn axis.
    void UpdateZones();
    // Page i: the base transform without its parent, moved back by i turn
    // offsets along the turn axis.
    void UpdatePagePositions();
    // Starts a turn to the page; false when there is no such page.
    bool GoToPage(int32_t page);
    bool Turning() const { return !pageTurns.Empty(); }

    void OnPointerDown();
    void OnPointerMove();
    // True when the release ended a drag that moved the pages (no click).
    bool OnPointerUp();

private:
    void OnTurnDone();
    static double NowSeconds();
};
