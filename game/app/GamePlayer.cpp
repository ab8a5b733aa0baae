/*
 * Keeps the game's additions to a player profile consistent through copying, saving, loading and
 * counting. Each override runs the KCPlayer part first and then handles its own fields, so a
 * reader must follow the same order as its writer. The XML form carries lives, statistics, the
 * in-app flag and the paid trophies, while the binary form adds only the lives record to the base
 * data. Counter changes go through one clamped sum, and the lives record is pointed back at its
 * own profile whenever a profile is built or assigned.
 */
#include "game/app/GamePlayer.h"

#include <algorithm>
#include <cstring>
#include <limits>

gcPlayer::gcPlayer() {
    static const char* const kCounters[] = {
        "money", "money_max", "hint_use", "without_hint_in_row", "without_hint_in_row_max",
        "without_error_in_row", "without_error_in_row_max", "fail_level_in_row", "fail_level_in_row_max",
    };
    // The "_max" keys have to exist from the start, because AddStat and ResetStat update a
    // companion only when the map already has it.
    for (const char* key : kCounters) statistic.SetInt(key, 0);
    // Starts high because a minimum that began at 0 could not be beaten by any real level time.
    statistic.SetFloat("level_time_min", 9999.0f);
    health.owner = this;
}

gcPlayer::gcPlayer(const gcPlayer& other) : KCPlayer(other), statistic(other.statistic), health(other.health),
                                            inappBought(other.inappBought), paidTrophies(other.paidTrophies),
                                            paidTrophiesKnown(other.paidTrophiesKnown) {
    // The copied record still points at the other profile, so it is redirected to this one.
    health.owner = this;
    statistic.SetOwner(nullptr, nullptr);
}

gcPlayer& gcPlayer::operator=(const gcPlayer& other) {
    if (this == &other) return *this;
    KCPlayer::operator=(other);
    // The map's own callback stays: it belongs to this profile.
    void* user = statistic.GetOwnerUser();
    KCPropertyOwnerFn function = statistic.GetOwnerFunction();
    statistic = other.statistic;
    statistic.SetOwner(user, function);
    health = other.health;
    health.owner = this;
    inappBought = other.inappBought;
    paidTrophies = other.paidTrophies;
    paidTrophiesKnown = other.paidTrophiesKnown;
    return *this;
}

void gcPlayer::LoadXml(pugi::xml_node element) {
    KCPlayer::LoadXml(element);
    health.LoadXml(element.child("health"));
    statistic.LoadXml(element.child("statistic"));
    inappBought = element.attribute("inapp_bought").as_bool();
    paidTrophies.clear();
    const pugi::xml_node paid = element.child("paid_trophies");
    // The element's presence decides, not its content: an empty list still counts as known.
    paidTrophiesKnown = static_cast<bool>(paid);
    for (pugi::xml_node trophy = paid.child("trophy"); trophy; trophy = trophy.next_sibling("trophy"))
        if (const char* name = trophy.attribute("name").as_string(); *name) paidTrophies.insert(name);
}

void gcPlayer::SaveXml(pugi::xml_node element) const {
    KCPlayer::SaveXml(element);
    health.SaveXml(element.append_child("health"));
    statistic.SaveXml(element.append_child("statistic"));
    element.append_attribute("inapp_bought") = inappBought ? "true" : "false";
    // Not written while unknown: read back empty, it would pay every trophy
    // the profile has earned a second time.
    if (!paidTrophiesKnown) return;
    pugi::xml_node paid = element.append_child("paid_trophies");
    for (const std::string& name : paidTrophies) paid.append_child("trophy").append_attribute("name") = name.c_str();
}

// The lives record is written in a fixed order: flag, count, countdown, refill period, number of
// lost times, then the times. Each 64-bit value goes out as two words, low word first.
void gcPlayer::WriteBinary(std::ostream& out) const {
    KCPlayer::WriteBinary(out);
    const char flag = static_cast<char>(health.increment);
    if (out) out.write(&flag, 1);
    WriteU32(out, static_cast<uint32_t>(health.count));
    uint64_t bits;
    // Copies the raw bits, so the countdown comes back exactly as it was.
    std::memcpy(&bits, &health.countdown, 8);
    WriteU32(out, static_cast<uint32_t>(bits));
    WriteU32(out, static_cast<uint32_t>(bits >> 32));
    WriteU32(out, static_cast<uint32_t>(health.time_refill_heart));
    WriteU32(out, static_cast<uint32_t>(static_cast<uint64_t>(health.time_refill_heart) >> 32));
    WriteU32(out, static_cast<uint32_t>(health.lostTimes.size()));
    for (int64_t t : health.lostTimes) {
        WriteU32(out, static_cast<uint32_t>(t));
        WriteU32(out, static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32));
    }
}

void gcPlayer::ReadBinary(std::istream& in) {
    KCPlayer::ReadBinary(in);
    const auto read64 = [&in] {
        // Two separate statements fix the reading order, low word first. Low 5 and high 1 give
        // 4294967296 + 5 = 4294967301.
        const uint64_t low = ReadU32(in);
        const uint64_t high = ReadU32(in);
        return low | (high << 32);
    };
    char flag = 0;
    if (in) in.read(&flag, 1);
    if (!in) return;
    health.increment = flag != 0;
    const uint32_t count = ReadU32(in);
    const uint64_t countdown = read64();
    const uint64_t period = read64();
    // A stream that ends before this point leaves the count, countdown, period and lost times as
    // they were; only the flag has been taken over.
    if (!in) return;
    // A stored count above the int range turns negative in the cast and is held at 0. It is set
    // before Missing() is asked below.
    health.count = std::max(0, static_cast<int>(count));
    std::memcpy(&health.countdown, &countdown, 8);
    health.time_refill_heart = static_cast<int64_t>(period);
    const uint32_t n = ReadU32(in);
    health.lostTimes.clear();
    // The stream is read to the entries' end, but no more refills kept than
    // lives are missing.
    const int64_t room = health.Missing();
    // Testing the stream as well ends the loop early when n promises more entries than there are.
    for (uint32_t i = 0; i < n && in; ++i) {
        const uint64_t t = read64();
        // The stream is tested again after the read, so a truncated last entry is not kept.
        if (in && static_cast<int64_t>(health.lostTimes.size()) < room) health.lostTimes.push_back(static_cast<int64_t>(t));
    }
}

namespace {

// Counters are whole numbers from 0 to the largest int: a change that would
// leave that range stops at its end instead of wrapping.
int32_t HeldSum(int32_t value, int64_t change) {
    // The sum is made in 64 bits, so it cannot wrap before the clamp: 2147483647 + 1 stays at
    // 2147483647, and 5 - 8 gives 0.
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(value) + change, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

// With "money" 40 and "money_max" 100, adding 30 gives 70 and leaves the maximum; adding 50 more
// gives 120 for both.
void gcPlayer::AddStat(const std::string& key, int n) {
    const int32_t value = HeldSum(statistic.GetInt(key), n);
    statistic.SetInt(key, value);
    const std::string companion = key + "_max";
    if (statistic.Has(companion)) statistic.SetInt(companion, std::max(statistic.GetInt(companion), value));
}

void gcPlayer::ResetStat(const std::string& key) {
    statistic.SetInt(key, 0);
    const std::string companion = key + "_max";
    // The counter is 0 now, so this can only lift a negative companion to 0; a positive record
    // stays.
    if (statistic.Has(companion)) statistic.SetInt(companion, std::max(statistic.GetInt(companion), 0));
}

void gcPlayer::SubtractStat(const std::string& key, int n) {
    // Widened before the sign change, since negating the smallest int would overflow.
    statistic.SetInt(key, HeldSum(statistic.GetInt(key), -static_cast<int64_t>(n)));
}
