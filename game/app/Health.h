#pragma once
// A player's lives: the current count, the refill period and the queue of
// refills still to come. Refills run on wall-clock seconds, so they go on
// while the game is closed and are caught up by the next Update.
#include <cstdint>
#include <deque>

#include <pugixml.hpp>

// Seconds since 1970 (UTC). Tests put a manual clock in place.
class gcWallClock {
public:
    virtual ~gcWallClock() = default;
    virtual int64_t Seconds() const = 0;
};

class gcManualWallClock : public gcWallClock {
public:
    explicit gcManualWallClock(int64_t start = 0) : m_now(start) {}
    int64_t Seconds() const override { return m_now; }
    void Set(int64_t seconds) { m_now = seconds; }
    void Advance(int64_t seconds) { m_now += seconds; }

private:
    int64_t m_now;
};

// The clock lives use; SetWallClock(nullptr) goes back to the system's.
const gcWallClock* GetWallClock();
void SetWallClock(const gcWallClock* clock);

class gcPlayer;

class gcHealth {
public:
    bool increment = false;           // a refill is running
    int count = 0;                    // current lives
    int64_t time_refill_heart = 0;    // seconds one life takes to come back
    double countdown = 0.0;           // seconds until the next life comes back
    gcPlayer* owner = nullptr;        // its item "life" is the maximum
    // For each life still to come back, the second its refill period starts;
    // oldest first. Never longer than the lives missing once a life is lost
    // or an update runs: entries beyond those (a file's) are dropped, newest
    // first, so that none gives back a life that was never lost.
    std::deque<int64_t> lostTimes;

    // The owner's item count "life"; 0 without an owner.
    int GetMaximum() const;
    // The maximum less the count, at least 0.
    int64_t Missing() const;

    bool LoseLife();
    bool GainLife();
    // Every life back at once (a bought refill): the count at the maximum,
    // nothing queued.
    void RefillAll();
    // One refill period has ended: a life back, the oldest refill done.
    bool CompleteRefill();
    // Completes every refill whose period has ended and sets the countdown
    // of the next; answers whether a refill is running.
    bool Update();
    // The game's frame step while a refill runs: the countdown runs down and
    // a life comes back when it reaches 0. Answers whether one came back.
    bool FrameStep(double seconds);

    // Reads the "health" element; a null element reads as an empty one.
    // Times are 64-bit; files that kept only 32 bits read the same values.
    void LoadXml(pugi::xml_node element);
    void SaveXml(pugi::xml_node element) const;

private:
    bool GiveBack(bool endedRefill);
    void DropRefillsBeyond(int64_t room);
};
