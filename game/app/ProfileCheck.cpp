#include "game/app/ProfileCheck.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>

#include "engine/core/TextUtils.h"
#include "game/app/GamePlayer.h"
#include "game/app/KeyConstants.h"

namespace {

constexpr int32_t kMostStars = 3;
constexpr int32_t kLargestCount = std::numeric_limits<int32_t>::max();

// Writes the lines of one profile. Keys, reasons and outcomes may quote the
// file's texts (level names, keys, names read), so all of it is escaped.
struct Reporter {
    const std::string& file;
    std::string player;  // as the line shows it: escaped, and cut when long

    // "<key>" "<found>" <why>; <outcome>.
    void Line(const std::string& key, const std::string& found, const std::string& why, const std::string& outcome) const {
        ErrorLine("players: \"%s\": player \"%s\": \"%s\" \"%s\" %s; %s", EscapedForLine(file).c_str(),
                  player.c_str(), EscapedForLine(key).c_str(), ShownInLine(found).c_str(), EscapedForLine(why).c_str(),
                  EscapedForLine(outcome).c_str());
    }
};

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A whole number from least to most. Text that is not a whole number, or
// is below least, gives fallback; a number above most gives most.
bool WholeNumber(const char* text, int32_t fallback, int32_t least, int32_t most, int32_t& out, std::string& why) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* digits = p;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value <= kLargestCount) value = value * 10 + (*p - '0');
        ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (p == digits || *p != '\0') {
        why = "is not a whole number";
        out = fallback;
        return false;
    }
    if (negative) value = -value;
    if (value < least) {
        why = "is below " + std::to_string(least);
        out = fallback;
        return false;
    }
    if (value > most) {
        why = "is above " + std::to_string(most);
        out = most;
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

// A number from 0 to most (a time in seconds, a volume), as WholeNumber
// does for counts.
bool Seconds(const char* text, double fallback, double most, double& out, std::string& why) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (end == text || !end || *end != '\0' || !std::isfinite(value)) {
        why = "is not a finite number";
        out = fallback;
        return false;
    }
    if (value < 0.0) {
        why = "is below 0";
        out = fallback;
        return false;
    }
    if (value > most) {
        why = "is above " + Number(most);
        out = most;
        return false;
    }
    out = value;
    return true;
}

// Checks one count attribute; answers the value to use (fallback, quietly,
// when the attribute is absent).
int32_t CheckCount(const Reporter& r, const std::string& key, pugi::xml_attribute a, int32_t fallback, int32_t least,
                   int32_t most) {
    if (!a) return fallback;
    int32_t value = 0;
    std::string why;
    if (!WholeNumber(a.value(), fallback, least, most, value, why))
        r.Line(key, a.value(), why, std::to_string(value) + " used");
    return value;
}

// The name cut to the name entry's length.
void CheckName(gcPlayer& player, pugi::xml_node element, Reporter& r) {
    const char* text = element.attribute("name").as_string();
    std::u16string cut = gcCutName(player.name, kPlayerNameLength);
    if (cut == player.name) {
        r.player = EscapedForLine(text);
        return;
    }
    player.name = std::move(cut);
    r.player = EscapedForLine(player.GetNameUtf8());
    r.Line("name", text, "is longer than " + std::to_string(kPlayerNameLength) + " characters",
           "\"" + player.GetNameUtf8() + "\" used");
}

struct CountRange {
    int32_t least;
    int32_t most;
};

// The counts an item may have. The game uses the items the data knows as
// sizes and limits (lives, errors, hints), so they stay between what a new
// player starts with and the most the shop sells; any other item is only
// kept.
CountRange ItemRange(const std::string& name, const gcPlayer& templ, const std::map<std::string, int32_t>& largestSold) {
    const auto sold = largestSold.find(name);
    if (sold == largestSold.end() && !templ.items.count(name)) return {0, kLargestCount};
    const int32_t least = std::max(0, templ.GetItemCount(name));
    return {least, std::max(least, sold == largestSold.end() ? least : sold->second)};
}

// A profile without an items list, or whose list lacks an item the
// template has, reads as holding the template's count of it.
void CheckItems(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ,
                const std::map<std::string, int32_t>& largestSold, const Reporter& r) {
    for (pugi::xml_node item = element.child("playeritems").child("item"); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) continue;
        const std::string name = item.attribute("name").as_string();
        const CountRange range = ItemRange(name, templ, largestSold);
        player.items[name] = CheckCount(r, "item " + name, item.attribute("count"), range.least, range.least, range.most);
    }
    for (const auto& [name, count] : templ.items)
        if (!player.items.count(name)) player.items[name] = ItemRange(name, templ, largestSold).least;
}

// A counter whose "param" has no value has the template's, quietly.
void CheckStatistics(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ, const Reporter& r) {
    static const gcPlayer defaults;
    for (pugi::xml_node param = element.child("statistic").first_child(); param; param = param.next_sibling()) {
        const std::string key = param.attribute("key").as_string();
        const pugi::xml_attribute value = param.attribute("value");
        if (!defaults.statistic.Has(key)) continue;  // the game reads no other keys
        std::string why;
        if (key == "level_time_min") {
            double seconds = templ.statistic.GetFloat(key);
            if (value && !Seconds(value.value(), seconds, gcKeys::kNoTime, seconds, why))
                r.Line("statistic " + key, value.value(), why, Number(seconds) + " used");
            if (!why.empty() || !value) player.statistic.SetFloat(key, static_cast<float>(seconds));
            continue;
        }
        int32_t count = templ.statistic.GetInt(key);
        if (value && !WholeNumber(value.value(), count, 0, kLargestCount, count, why))
            r.Line("statistic " + key, value.value(), why, std::to_string(count) + " used");
        if (!why.empty() || !value) player.statistic.SetInt(key, count);
    }
}

// The template's value of a level key: its record of that level, or else
// the first of its records that has the key.
const KCProperty* TemplateLevelValue(const gcPlayer& templ, const std::string& level, const char* key) {
    const auto own = templ.levels.find(level);
    if (own != templ.levels.end())
        if (const KCProperty* p = own->second.Find(key)) return p;
    for (const auto& [name, record] : templ.levels)
        if (const KCProperty* p = record.Find(key)) return p;
    return nullptr;
}

void CheckLevels(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ, const Reporter& r) {
    std::set<std::string> seen;
    for (pugi::xml_node level = element.child("levels").first_child(); level; level = level.next_sibling()) {
        if (level.type() != pugi::node_element) continue;
        const std::string name = level.attribute("name").as_string();
        if (!seen.insert(name).second) continue;  // the reader kept the first record of a name
        KCPropertyMap& record = player.levels[name];
        for (pugi::xml_node param = level.first_child(); param; param = param.next_sibling()) {
            const std::string key = param.attribute("key").as_string();
            const pugi::xml_attribute value = param.attribute("value");
            const KCProperty* given = TemplateLevelValue(templ, name, key.c_str());
            std::string why;
            // A key without a value has the template's, quietly.
            if (key == gcKeys::kStars || key == gcKeys::kScore) {
                const int32_t most = key == gcKeys::kStars ? kMostStars : kLargestCount;
                int32_t count = given ? std::clamp(given->intValue, 0, most) : 0;
                if (value && !WholeNumber(value.value(), count, 0, most, count, why))
                    r.Line("level " + name + " " + key, value.value(), why, std::to_string(count) + " used");
                if (!why.empty() || !value) record.SetUInt(key, static_cast<uint32_t>(count));
            } else if (key == gcKeys::kTime) {
                double seconds = given ? given->floatValue : gcKeys::kNoTime;
                if (value && !Seconds(value.value(), seconds, gcKeys::kNoTime, seconds, why))
                    r.Line("level " + name + " " + key, value.value(), why, Number(seconds) + " used");
                if (!why.empty() || !value) record.SetFloat(key, static_cast<float>(seconds));
            }
        }
    }
}

// Lives from 0 to the maximum, a period no longer than the template's, a
// countdown within one period, refill starts that are not in the future,
// and one refill queued for each life missing: a profile short of lives
// with nothing queued would never get them back.
void CheckLives(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ, const Reporter& r) {
    gcHealth& h = player.health;
    const pugi::xml_node health = element.child("health");
    const int32_t maximum = std::max(0, h.GetMaximum());
    // No count at all (or no "health") reads as the template's lives: as
    // many missing as a new player has, not none left.
    const int32_t templateMissing = std::max(0, templ.health.GetMaximum() - templ.health.count);
    const int32_t given = std::max(0, maximum - templateMissing);
    h.count = CheckCount(r, "health count", health.attribute("count"), given, 0, maximum);

    const int64_t period = templ.health.time_refill_heart;
    const pugi::xml_attribute refill = health.attribute("time_refill_heart");
    if (period > 0) {
        const int32_t most = static_cast<int32_t>(std::min<int64_t>(period, kLargestCount));
        int32_t seconds = most;
        std::string why;
        if (refill && (!WholeNumber(refill.value(), most, 0, most, seconds, why) || seconds == 0)) {
            if (why.empty()) why = "is 0";
            seconds = seconds ? seconds : most;
            r.Line("health time_refill_heart", refill.value(), why, std::to_string(seconds) + " used");
        }
        h.time_refill_heart = seconds;
    }
    if (pugi::xml_attribute a = health.attribute("countdown")) {
        std::string why;
        if (!Seconds(a.value(), 0.0, static_cast<double>(std::max<int64_t>(h.time_refill_heart, 0)), h.countdown, why))
            r.Line("health countdown", a.value(), why, Number(h.countdown) + " used");
    }

    const std::size_t missing = static_cast<std::size_t>(maximum - h.count);
    while (h.lostTimes.size() > missing) h.lostTimes.pop_back();
    // A refill cannot have started after now, nor more than a period after
    // the one before it (each starts when the previous one ends).
    int64_t latest = GetWallClock()->Seconds();
    bool moved = false;
    for (int64_t& start : h.lostTimes) {
        if (start > latest) {
            start = latest;
            moved = true;
        }
        latest = start > std::numeric_limits<int64_t>::max() - h.time_refill_heart ? start : start + h.time_refill_heart;
    }
    if (moved) r.Line("health lost_name", "", "holds refills that start in the future", "they start now");

    if (h.lostTimes.size() < missing) {
        r.Line("health count", std::to_string(h.count).c_str(),
               "leaves " + std::to_string(missing - h.lostTimes.size()) + " lives with no refill queued",
               "their refills start now");
        while (h.lostTimes.size() < missing) {
            const int64_t now = GetWallClock()->Seconds();
            h.lostTimes.push_back(h.lostTimes.empty() ? now : h.lostTimes.back() + h.time_refill_heart);
        }
    }
}

// Volumes are gains from 0 to 1: anything else would reach the sliders and
// the sound groups as it stands.
void CheckVolumes(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ, const Reporter& r) {
    const struct {
        const char* key;
        float& value;
        float given;
    } volumes[] = {{"sound_volume", player.soundVolume, templ.soundVolume},
                   {"music_volume", player.musicVolume, templ.musicVolume}};
    for (const auto& v : volumes) {
        const pugi::xml_attribute a = element.attribute(v.key);
        if (!a) continue;  // absent reads as 0, quietly
        double volume = 0.0;
        std::string why;
        if (!Seconds(a.value(), std::clamp(static_cast<double>(v.given), 0.0, 1.0), 1.0, volume, why)) {
            r.Line(v.key, a.value(), why, Number(volume) + " used");
            v.value = static_cast<float>(volume);
        }
    }
}

}  // namespace

void gcHoldProfileToRange(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ,
                          const std::map<std::string, int32_t>& largestSold, const std::string& file) {
    Reporter r {file, {}};  // CheckName gives it the name, cut when it is long
    CheckName(player, element, r);
    CheckVolumes(player, element, templ, r);
    CheckItems(player, element, templ, largestSold, r);
    CheckStatistics(player, element, templ, r);
    CheckLevels(player, element, templ, r);
    CheckLives(player, element, templ, r);
}

std::u16string gcCutName(const std::u16string& name, std::size_t characters) {
    std::size_t i = 0;
    for (std::size_t n = 0; i < name.size() && n < characters; ++i, ++n)
        if (name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF)
            ++i;
    return name.substr(0, i);
}

namespace {

// base with the ending "~<n>", base cut so that the whole fits the name entry.
std::u16string WithEnding(const std::u16string& base, unsigned n) {
    const std::u16string ending = u"~" + Utf8ToWide(std::to_string(n));
    return gcCutName(base, kPlayerNameLength - std::min(ending.size(), kPlayerNameLength)) + ending;
}

}  // namespace

std::u16string gcNameProfiles(std::vector<gcReadProfile>& read, std::set<std::u16string> taken,
                              const std::string& current, const std::string& file) {
    std::map<std::string, std::u16string> named;  // the file's names, by the names used for them
    std::vector<bool> dropped(read.size(), false);
    const auto drop = [&](std::size_t i) {
        Reporter {file, ShownInLine(read[i].fileName)}.Line("name", read[i].fileName, "is an earlier profile's name too",
                                                       "this profile is not read");
        dropped[i] = true;
    };
    const auto readAsGiven = [](const gcReadProfile& p) {
        return !p.fileName.empty() && p.player->GetNameUtf8() == p.fileName;
    };
    // Names that read as the file gives them are taken first, so that no
    // renamed profile takes one.
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!readAsGiven(read[i])) continue;
        if (!taken.insert(read[i].player->name).second) {
            drop(i);
            continue;
        }
        named[read[i].fileName] = read[i].player->name;
    }
    // Then the names reading changed, in file order; the next ending tried
    // for each name is kept, so many alike cost no more than a few.
    std::map<std::u16string, unsigned> nextEnding;
    for (std::size_t i = 0; i < read.size(); ++i) {
        gcReadProfile& p = read[i];
        if (readAsGiven(p)) continue;
        if (!p.fileName.empty() && named.count(p.fileName)) {
            drop(i);
            continue;
        }
        const std::u16string base = p.player->name.empty() ? std::u16string(kUnnamedPlayer) : p.player->name;
        std::u16string name = base;
        if (!taken.insert(name).second) {
            unsigned& n = nextEnding.try_emplace(base, 2u).first->second;
            do name = WithEnding(base, n++);
            while (!taken.insert(name).second);
        }
        std::string why;
        if (p.player->name.empty())
            why = "is empty";
        else if (name != base)
            why = "reads as \"" + WideToUtf8(base) + "\", another profile's name";
        else if (WideToUtf8(Utf8ToWide(p.fileName)) != p.fileName)
            why = "is not valid UTF-8";
        if (!why.empty()) Reporter {file, ShownInLine(p.fileName)}.Line("name", p.fileName, why, "\"" + WideToUtf8(name) + "\" used");
        p.player->name = name;
        if (!p.fileName.empty()) named[p.fileName] = name;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < read.size(); ++i)
        if (!dropped[i]) read[kept++] = std::move(read[i]);
    read.resize(kept);
    const auto it = named.find(current);
    return it == named.end() ? std::u16string() : it->second;
}
