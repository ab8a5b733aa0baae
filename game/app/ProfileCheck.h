#pragma once
// Values of a profile read from "players.xml" held to what the game can use:
// lives between 0 and the profile's maximum, with a refill queued for every
// life missing; the counts of the items the data knows (the template's and
// the shop's) from the template's count to the largest the shop sells;
// money, other counts and counters whole numbers of at least 0; stars per
// level 0 to 3; times and countdowns finite and no longer than they can
// mean; a name no longer than the name entry takes. A value read wrong (not
// a number, below its range) becomes the template's; one above its range is
// held to the top; one that is absent is the template's, quietly. Each
// change is one line on standard error naming the file, the player and the
// key.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include <pugixml.hpp>

class gcPlayer;

// The longest name the name entry takes, in characters.
inline constexpr std::size_t kPlayerNameLength = 15;

// player has just read itself from element; largestSold is the largest
// count of each item the shop sells; file names the file in the lines
// written.
void gcHoldProfileToRange(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ,
                          const std::map<std::string, int32_t>& largestSold, const std::string& file);
