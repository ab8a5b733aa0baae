#pragma once
// Values of a profile read from "players.xml" held to what the game can use:
// lives between 0 and the profile's maximum, with a refill queued for every
// life missing; the counts of the items the data knows (the template's and
// the shop's) from the template's count to the largest the shop sells;
// money, other counts and counters whole numbers of at least 0; stars per
// level 0 to 3; volumes 0 to 1; times and countdowns finite and no longer
// than they can mean; a name no longer than the name entry takes. A value
// read wrong (not a number, below its range) becomes the template's; one
// above its range is held to the top; one that is absent is the
// template's, quietly. Each change is one line on standard error naming
// the file, the player and the key.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

class gcPlayer;

// The longest name the name entry takes, in characters.
inline constexpr std::size_t kPlayerNameLength = 15;
// The name a profile whose file gives it none reads with (the default
// profile's name).
inline constexpr const char16_t* kUnnamedPlayer = u"player";

// The name cut to at most characters characters (a surrogate pair is one).
std::u16string gcCutName(const std::u16string& name, std::size_t characters);

// player has just read itself from element; largestSold is the largest
// count of each item the shop sells; file names the file in the lines
// written.
void gcHoldProfileToRange(gcPlayer& player, pugi::xml_node element, const gcPlayer& templ,
                          const std::map<std::string, int32_t>& largestSold, const std::string& file);

// One profile as read, before it joins the list, beside the name its
// element gives (the file's own bytes).
struct gcReadProfile {
    std::unique_ptr<gcPlayer> player;
    std::string fileName;
};

// Gives the profiles of one read names of their own, keeping file order.
// A name the file gives twice keeps its first profile and drops the others.
// A profile whose name changed as it was read (cut to kPlayerNameLength,
// bad UTF-8 replaced, or empty: then kUnnamedPlayer) keeps that name when
// it is free; when another profile has it, it gets an ending "~2", "~3", ...
// that still fits in kPlayerNameLength. Names that read as the file gives
// them are never changed, so a second read of the saved file changes
// nothing. taken holds the names already in the list. Answers the name the
// file's current name now stands for; empty when no profile had it.
std::u16string gcNameProfiles(std::vector<gcReadProfile>& read, std::set<std::u16string> taken,
                              const std::string& current, const std::string& file);
