#pragma once
// Values of a profile read from "players.xml" held to what the game can use:
// lives between 0 and the profile's maximum, with a refill queued for every
// life missing; money, item counts and counters whole numbers of at least 0;
// stars per level 0 to 3; times and countdowns finite and no longer than
// they can mean; a name no longer than the name entry takes. A value read
// wrong (not a number, below its range) becomes the template's; one above
// its range is held to the top. Each change is one line on standard error
// naming the file, the player and the key.
#include <cstddef>
#include <string>

#include <pugixml.hpp>

class gcPlayer;

// The longest name the name entry takes, in characters.
inline constexpr std::size_t kPlayerNameLength = 15;

// player has just read itself from element; file names the file in the
// lines written.
void gcHoldProfileToRange(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ, const std::string& file);
