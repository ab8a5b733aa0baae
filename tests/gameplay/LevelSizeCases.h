#pragma once
// Level sizes on both sides of the rule of game/gameplay/LevelSizes.h, for
// the level in play and for the data check alike, so that the two refuse
// and accept the same files, naming the same fault.
#include <cstdint>
#include <string>
#include <vector>

namespace levelsizes {

// The five sizes of a level's "settings" element.
struct Sizes {
    std::string elSize = "40 40", grid = "5 5", block = "3 3", shiftBlock = "-4 -4", position = "512 384";
};

struct Refused {
    Sizes sizes;
    const char* fault;  // how the line that refuses it begins
};

// Each pair in turn (negative, zero, huge, just over its bound) on the
// heart's sizes; then boards whose pairs fit but which leave the canvas
// (the heart's board is 252 pixels each way).
inline std::vector<Refused> RefusedCases() {
    struct Change {
        std::string Sizes::*pair;
        const char* value;
        const char* fault;
    };
    const Change changes[] = {
        {&Sizes::elSize, "7 40", "elSize 7 40 is outside 8..1024 x 8..768"},
        {&Sizes::elSize, "40 7", "elSize 40 7 is outside"},
        {&Sizes::elSize, "0 0", "elSize 0 0 is outside"},
        {&Sizes::elSize, "-40 40", "elSize -40 40 is outside"},
        {&Sizes::elSize, "1025 40", "elSize 1025 40 is outside"},
        {&Sizes::elSize, "40 769", "elSize 40 769 is outside"},
        {&Sizes::elSize, "2147483647 2147483647", "elSize 2147483647 2147483647 is outside"},
        {&Sizes::grid, "0 5", "grid 0 5 is outside"},
        {&Sizes::grid, "5 -5", "grid 5 -5 is outside"},
        {&Sizes::grid, "129 5", "grid 129 5 is outside 1..128 x 1..96"},
        {&Sizes::grid, "5 97", "grid 5 97 is outside"},
        {&Sizes::grid, "99999999999 5", "grid 2147483647 5 is outside"},  // read saturated
        {&Sizes::block, "-1 3", "block -1 3 is outside"},
        {&Sizes::block, "129 3", "block 129 3 is outside"},
        {&Sizes::block, "3 97", "block 3 97 is outside 0..128 x 0..96"},
        {&Sizes::block, "5 100000000", "block 5 100000000 is outside"},
        {&Sizes::shiftBlock, "-17 -4", "shiftBlock -17 -4 is outside -16..0 x -16..0"},
        {&Sizes::shiftBlock, "-4 1", "shiftBlock -4 1 is outside"},
        {&Sizes::shiftBlock, "-2147483648 0", "shiftBlock -2147483648 0 is outside"},
        {&Sizes::position, "-1 384", "position -1 384 is outside 0..1024 x 0..768"},
        {&Sizes::position, "512 769", "position 512 769 is outside"},
        {&Sizes::position, "1025 384", "position 1025 384 is outside"},
        {&Sizes::position, "nan 384", "position nan 384 is outside"},
        {&Sizes::position, "512 inf", "position 512 inf is outside"},
        {&Sizes::position, "1e30 384", "position 1e+30 384 is outside"},
        {&Sizes::position, "125.5 384", "the board of 252 x 252 pixels around 125.5 384 does not fit the 1024 x 768 canvas"},
        {&Sizes::position, "512 642.5", "the board of 252 x 252 pixels around 512 642.5 does not fit"},
        {&Sizes::elSize, "200 40", "the board of 1212 x 252 pixels around 512 384 does not fit"},
    };
    std::vector<Refused> cases;
    for (const Change& c : changes) {
        Refused r{Sizes(), c.fault};
        r.sizes.*c.pair = c.value;
        cases.push_back(r);
    }
    return cases;
}

struct Accepted {
    Sizes sizes;
    int32_t cells;  // of its grid
    int32_t width, height;  // of its board
};

// The bounds themselves.
inline std::vector<Accepted> AcceptedCases() {
    return {
        // One cell as large as the canvas.
        {{"1024 768", "1 1", "1 1", "0 0", "512 384"}, 1, 1024, 768},
        // The most cells of the least size, in one block each way.
        {{"8 8", "128 96", "128 96", "0 0", "512 384"}, 128 * 96, 1024, 768},
        // Blocks of a whole line; the widest gaps, in the upper left corner.
        {{"40 40", "5 5", "0 0", "-16 -16", "116 116"}, 25, 232, 232},
        // The heart in the lower right corner and in the upper left.
        {{"40 40", "5 5", "3 3", "-4 -4", "898 642"}, 25, 252, 252},
        {{"40 40", "5 5", "3 3", "-4 -4", "126 126"}, 25, 252, 252},
    };
}

// The attributes as a "settings" element writes them.
inline std::string Attributes(const Sizes& s) {
    return "elSize=\"" + s.elSize + "\" grid=\"" + s.grid + "\" block=\"" + s.block + "\" shiftBlock=\"" +
           s.shiftBlock + "\" position=\"" + s.position + "\"";
}

}  // namespace levelsizes
