/*
 * Moves a shared base transform with the pointer during a drag and, on release, runs a turn that
 * brings it to the stored place of a page. GoToPage sets targetPage and adds the turn; ticking
 * pageTurns ends it through turnDone, and at that point targetPage becomes currentPage and the
 * delegate hears of it. Page places are measured from where the base transform stands when
 * UpdatePagePositions runs, so that call belongs at a moment when page 0 is at rest, after
 * pageCount and the turn offsets are set.
 */
#include "engine/windows/SlideEffect.h"

#include <cmath>

#include "engine/runtime/FrameTimer.h"
#include "engine/core/Globals.h"
#include "engine/platform/Clock.h"
#include "engine/platform/Input.h"
#include "engine/tasks/Tweens.h"

using namespace KEL;

KCSlideEffect::KCSlideEffect() {
    name = "slide_effect";
    turnDone.Bind<&KCSlideEffect::OnTurnDone>(this);
    UpdateZones();
}

int32_t KCSlideEffect::OnMessage(int32_t message, const KSTaskValue& value, std::intptr_t param) {
    (void)value, (void)param;
    switch (message) {
        case kTaskTick:
            pageTurns.Tick();
            return 0;
        case kTaskPointerDown:
            OnPointerDown();
            return 0;
        case kTaskPointerUp:
            // A release that ends no drag is left to other receivers.
            if (!dragging) return 0;
            dragging = false;
            return OnPointerUp() ? kTaskStop : 0;
        case kTaskPointerMove:
            OnPointerMove();
            return 0;
        default:
            return 0;
    }
}

void KCSlideEffect::UpdateZones() {
    // With the default rectangle, x0 412 and x1 612 give q 50, so a slow horizontal drag turns
    // when let go left of 462 or right of 562.
    const float q = std::fabs(x0 - x1) * 0.25f;
    switch (turnType) {
        case kTurnSlideHorizontal:
            zoneLeft = x0 + q, zoneRight = x1 - q, zoneTop = y0, zoneBottom = y1;
            break;
        case kTurnSlideVertical:
            zoneLeft = x0, zoneRight = x1, zoneTop = y0 + q, zoneBottom = y1 - q;
            break;
        default:
            zoneLeft = zoneTop = zoneRight = zoneBottom = 0.0f;
            break;
    }
}

void KCSlideEffect::UpdatePagePositions() {
    pageTransforms.clear();
    if (!baseTransform) return;
    const int32_t count = pageCount > 0 ? pageCount : 0;
    pageTransforms.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        KS_TRANSFORM3 t;
        t.CopyFrom(*baseTransform);
        // These places are targets for the base transform's own position, so the parent is left
        // out. With an offset of 1024 and the base at 0, page 2 lies at -2048: the grid moves left
        // to show it.
        t.parent = nullptr;
        // Vertical pages lie one below the other, so they turn along y.
        if (turnType == kTurnSlideVertical)
            t.position.y -= static_cast<float>(i) * turnOffsetY;
        else
            t.position.x -= static_cast<float>(i) * turnOffsetX;
        pageTransforms.push_back(t);
    }
}

bool KCSlideEffect::GoToPage(int32_t page) {
    if (page < 0 || page >= pageCount || !baseTransform) return false;
    if (static_cast<std::size_t>(page) >= pageTransforms.size()) UpdatePagePositions();
    if (static_cast<std::size_t>(page) >= pageTransforms.size()) return false;
    targetPage = page;
    const KS_TRANSFORM3& end = pageTransforms[static_cast<std::size_t>(page)];
    float distance = 0.0f;
    if (turnType == kTurnSlideHorizontal)
        distance = end.position.x - baseTransform->position.x;
    else if (turnType == kTurnSlideVertical)
        distance = end.position.y - baseTransform->position.y;
    // 1024 pixels at 1500 a second take about 0.68 seconds. A momental turn keeps distance 0 and
    // so gets duration 0, as does a speed of 0 or less.
    const float duration = speed > 0.0f ? std::fabs(distance) / speed : 0.0f;
    auto* turn = new KC_BOT_TRANSFORM(duration, baseTransform, end);
    turn->Send(kTaskSetCallback, reinterpret_cast<std::intptr_t>(&turnDone));
    pageTurns.Add(turn);
    return true;
}

void KCSlideEffect::OnTurnDone() {
    currentPage = targetPage;
    if (delegate) delegate->OnPageChanged(currentPage);
}

double KCSlideEffect::NowSeconds() {
    const uint32_t ms = g_pFrameTimer ? g_pFrameTimer->lastTime : TimeMilliseconds();
    return static_cast<double>(ms) / 1000.0;
}

void KCSlideEffect::OnPointerDown() {
    if (enabled != 1 || turnType == kTurnMomental || !g_pPointer) return;
    const float px = static_cast<float>(g_pPointer->x);
    const float py = static_cast<float>(g_pPointer->y);
    if (!(x0 < px && px < x1 && y0 < py && py < y1)) return;
    dragging = true;
    lastX = g_pPointer->x;
    lastY = g_pPointer->y;
    dragStartTime = NowSeconds();
    // A turn under way stops where it stands; its page is never reported.
    pageTurns.Clear();
    if (delegate) delegate->OnSlideStarted();
}

void KCSlideEffect::OnPointerMove() {
    if (!dragging || !baseTransform || !g_pPointer) return;
    if (turnType == kTurnSlideHorizontal)
        baseTransform->position.x += static_cast<float>(g_pPointer->x - lastX);
    else
        baseTransform->position.y += static_cast<float>(g_pPointer->y - lastY);
    lastX = g_pPointer->x;
    lastY = g_pPointer->y;
}

bool KCSlideEffect::OnPointerUp() {
    if (Turning() || !baseTransform) return false;
    const int32_t pressed = currentPage;
    // Without a stored place the present position serves as home, so d is 0 and the release turns
    // to no other page.
    KS_VECTOR3 home = baseTransform->position;
    if (pressed >= 0 && static_cast<std::size_t>(pressed) < pageTransforms.size())
        home = pageTransforms[static_cast<std::size_t>(pressed)].position;
    const float d = baseTransform->position.x - home.x;
    int32_t p = pressed;
    // A quick horizontal drag of 120 to the left gives d -120 and the next page; one of 60 snaps
    // back however fast it was.
    if (turnType == kTurnSlideHorizontal && std::fabs(d) >= kTurnDistance) {
        if (NowSeconds() - dragStartTime <= kFlickSeconds) {
            p = d < 0.0f ? p + 1 : p - 1;
        } else if (g_pPointer) {
            const float px = static_cast<float>(g_pPointer->x);
            if (px < zoneLeft)
                p = p + 1;
            else if (px > zoneRight)
                p = p - 1;
        }
    }
    // A page before the first or past the last is refused, and the pages return to the current
    // one.
    if (!GoToPage(p)) GoToPage(currentPage);
    const float moved = turnType == kTurnSlideHorizontal ? std::fabs(d) : std::fabs(baseTransform->position.y - home.y);
    return moved >= kClickSlop;
}
