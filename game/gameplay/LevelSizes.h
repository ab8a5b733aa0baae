#pragma once
// The sizes a level file may give its board: each pair of the level's
// "settings" element within its range, and the whole board, frame included,
// on the 1024 x 768 canvas. A level outside them is refused as a damaged
// one (gcLevelSettings::Read); tools/datacheck/check_data.py holds the
// shipped levels to the same table, which its test hands it from here.
//
// Why these bounds:
// - a cell is at least 8 pixels each way, the least a pointer can hit
//   and a mark can show in, and at most the canvas (the shipped levels use
//   25 to 48);
// - a grid is at most as many such cells as the canvas holds, 128 x 96
//   (shipped: 5 to 20);
// - a block holds at most a whole line; 0 makes the whole line one block
//   (shipped: 5);
// - shiftBlock is the gap between blocks as a negative number, 16 pixels at
//   most (shipped: 0 to -3); a positive one would lay the cells of
//   neighbouring blocks over each other;
// - the position (the board's centre) lies on the canvas.
// With these, no size a level derives comes near the int32 range.
#include <cstdint>

struct gcSizeRange {
    int32_t min;
    int32_t max;
    constexpr bool Holds(double v) const { return v >= min && v <= max; }  // false for NaN
};

struct gcLevelPairRule {
    const char* attribute;  // of the level's "settings" element
    gcSizeRange first;      // across (x, width, columns)
    gcSizeRange second;     // down (y, height, rows)
};

namespace gcLevelSizes {

inline constexpr int32_t kCanvasWidth = 1024;
inline constexpr int32_t kCanvasHeight = 768;

inline constexpr gcLevelPairRule kPairs[] = {
    {"elSize", {8, kCanvasWidth}, {8, kCanvasHeight}},
    {"grid", {1, kCanvasWidth / 8}, {1, kCanvasHeight / 8}},
    {"block", {0, kCanvasWidth / 8}, {0, kCanvasHeight / 8}},
    {"shiftBlock", {-16, 0}, {-16, 0}},
    {"position", {0, kCanvasWidth}, {0, kCanvasHeight}},
};

}  // namespace gcLevelSizes
