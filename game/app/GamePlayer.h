#pragma once
// The game's profile: a KCPlayer with lives, statistics, the in-app flag
// and the trophies whose bonus it has been paid.
#include <set>
#include <string>

#include "engine/core/Property.h"
#include "game/app/Health.h"
#include "game/app/Player.h"

class gcPlayer : public KCPlayer {
public:
    KCPropertyMap statistic;  // money and the counters trophies are earned by
    gcHealth health;          // owned by this profile (health.owner == this)
    bool inappBought = false;
    // Trophies are earned anew from the profile's data at every change of
    // player; this list says which of them have paid their bonus, so that
    // each pays once. A profile saved before the list was kept has none
    // (paidTrophiesKnown false): what it has earned was paid when it was
    // earned, and the first pass over its trophies takes it all as paid.
    std::set<std::string> paidTrophies;
    bool paidTrophiesKnown = false;

    gcPlayer();
    // Copies every field and the lives queue; the copy owns its own lives
    // record. The statistic map's change callback belongs to the current
    // player only, so a copy starts without one.
    gcPlayer(const gcPlayer& other);
    gcPlayer& operator=(const gcPlayer& other);
    ~gcPlayer() override = default;

    void LoadXml(pugi::xml_node element) override;
    void SaveXml(pugi::xml_node element) const override;
    void ReadBinary(std::istream& in) override;
    void WriteBinary(std::ostream& out) const override;

    // Lives that came due while the game was closed return at once.
    void OnBecameCurrent() override { health.Update(); }

    // The counter grows by n; its "_max" companion keeps the largest value.
    // Counters stay from 0 to 2,147,483,647: a gain at the top keeps it.
    void AddStat(const std::string& key, int n);
    // The counter becomes 0; its "_max" companion keeps the largest value.
    void ResetStat(const std::string& key);
    // The counter shrinks by n, to 0 at the least; the companion is not
    // touched.
    void SubtractStat(const std::string& key, int n);
};
