#include "game/app/Health.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>

#include "game/app/GamePlayer.h"

namespace {

class SystemWallClock : public gcWallClock {
public:
    int64_t Seconds() const override { return static_cast<int64_t>(std::time(nullptr)); }
};

const SystemWallClock g_systemClock;
const gcWallClock* g_clock = &g_systemClock;

int64_t Now() { return g_clock->Seconds(); }

// Times from a file may be anything; sums and differences saturate rather
// than overflow.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

std::string Int64Text(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

}  // namespace

const gcWallClock* GetWallClock() { return g_clock; }
void SetWallClock(const gcWallClock* clock) { g_clock = clock ? clock : &g_systemClock; }

int gcHealth::GetMaximum() const { return owner ? owner->GetItemCount("life") : 0; }

int64_t gcHealth::Missing() const { return std::max<int64_t>(0, static_cast<int64_t>(GetMaximum()) - count); }

void gcHealth::DropRefillsBeyond(int64_t room) {
    while (!lostTimes.empty() && static_cast<int64_t>(lostTimes.size()) > room) lostTimes.pop_back();
}

bool gcHealth::LoseLife() {
    if (count <= 0) return false;
    --count;
    // Room for the one refill this life adds.
    DropRefillsBeyond(Missing() - 1);
    const int64_t start = lostTimes.empty() ? Now() : SaturatingAdd(lostTimes.back(), time_refill_heart);
    lostTimes.push_back(start);
    Update();
    return true;
}

void gcHealth::RefillAll() {
    lostTimes.clear();
    count = std::max(count, GetMaximum());
    increment = false;
    countdown = 0.0;
}

// A life back; the refill it no longer needs leaves the queue: the newest
// for a gift, the oldest for a period that has ended.
bool gcHealth::GiveBack(bool endedRefill) {
    if (count >= GetMaximum()) return false;
    ++count;
    if (!lostTimes.empty()) {
        if (endedRefill)
            lostTimes.pop_front();
        else
            lostTimes.pop_back();
    }
    Update();
    return true;
}

bool gcHealth::GainLife() { return GiveBack(false); }

bool gcHealth::CompleteRefill() { return GiveBack(true); }

// Every period that ended while nobody looked is completed here, one after
// another, in a loop: a long queue read from a file must not nest calls.
bool gcHealth::Update() {
    const int maximum = GetMaximum();
    DropRefillsBeyond(Missing());
    for (;;) {
        if (count >= maximum) {
            increment = false;
            countdown = 0.0;
            return false;
        }
        if (lostTimes.empty()) return increment;
        const int64_t now = Now();
        const int64_t oldest = lostTimes.front();
        if (SaturatingSub(now, oldest) >= time_refill_heart) {
            ++count;
            lostTimes.pop_front();
            continue;
        }
        increment = true;
        countdown = static_cast<double>(SaturatingSub(SaturatingAdd(oldest, time_refill_heart), now));
        return true;
    }
}

bool gcHealth::FrameStep(double seconds) {
    if (!increment) return false;
    countdown -= seconds;
    return countdown <= 0.0 && CompleteRefill();
}

void gcHealth::LoadXml(pugi::xml_node element) {
    increment = element.attribute("increment").as_bool();
    // A negative count would let LoseLife take lives that are not there.
    count = std::max(0, element.attribute("count").as_int());
    countdown = element.attribute("countdown").as_double();
    if (!std::isfinite(countdown)) countdown = 0.0;
    time_refill_heart = element.attribute("time_refill_heart").as_llong();
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        lostTimes.push_back(child.attribute("value").as_llong());
    }
}

void gcHealth::SaveXml(pugi::xml_node element) const {
    element.append_attribute("increment") = increment ? "true" : "false";
    element.append_attribute("count") = count;
    char text[32];
    std::snprintf(text, sizeof text, "%g", countdown);
    element.append_attribute("countdown") = text;
    element.append_attribute("time_refill_heart") = Int64Text(time_refill_heart).c_str();
    for (int64_t t : lostTimes) element.append_child("lost_name").append_attribute("value") = Int64Text(t).c_str();
}
