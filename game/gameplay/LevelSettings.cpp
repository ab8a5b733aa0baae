/*
 * Turns a level's settings node into the numbers that lay out its board, and judges whether that
 * board can be used. Read takes the raw attributes and sprites, Derive works out block counts,
 * board size and corner positions from them, and SizeFault checks both against the limits in
 * gcLevelSizes. The order matters: SizeFault reads what Derive wrote, so after a change to a raw
 * field Derive has to run before the check means anything. Animation lookup stands apart and uses
 * none of these sizes.
 */
#include "game/gameplay/LevelSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "engine/core/TextUtils.h"
#include "game/gameplay/LevelSizes.h"

namespace {

// When the attribute is absent, a and b keep their old values and the caller gets false.
bool ReadPair(const pugi::xml_node& node, const char* name, int32_t& a, int32_t& b) {
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr) return false;
    KEL::KS_POINT p;
    p.Parse(attr.value());
    a = p.x;
    b = p.y;
    return true;
}

// Blocks along one axis: a partial last block counts; without blocks the
// whole line is one block.
int32_t BlockCount(int32_t cells, int32_t perBlock) {
    // Also keeps the division below from dividing by zero. With 5 per block, 10 cells give 2
    // blocks and 12 give 2 + 1 = 3.
    if (perBlock <= 0) return 1;
    return cells / perBlock + (cells % perBlock != 0 ? 1 : 0);
}

// blocks x (cell size x cells per block) - (blocks + 1) x shift, worked out
// in doubles (exact for every sane level) and held to the int32 range: a
// level file with absurd sizes must not overflow.
int32_t BoardSpan(int32_t blocks, int32_t cellSize, int32_t blockCells, int32_t shift) {
    // A partial last block takes the width of a full one. For 3 blocks of 5 cells, cell size 20
    // and shift 2: 3 x 100 - 4 x 2 = 292.
    const double span = static_cast<double>(blocks) * (static_cast<double>(cellSize) * blockCells) -
                        (static_cast<double>(blocks) + 1.0) * shift;
    // The clamp must come before the cast, since converting a double outside the int32 range is
    // undefined.
    return static_cast<int32_t>(std::clamp(span, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

std::string RangeText(const gcSizeRange& range) { return IntToString(range.min) + ".." + IntToString(range.max); }

// A read value as the file wrote it near enough: whole numbers in full.
std::string ValueText(double v) {
    // The range test guards the cast. Infinity passes the whole-number test but fails this one, so
    // it is written as a float.
    if (std::trunc(v) == v && v >= double(std::numeric_limits<int32_t>::min()) &&
        v <= double(std::numeric_limits<int32_t>::max()))
        return IntToString(static_cast<int32_t>(v));
    return FloatToString(static_cast<float>(v));
}

}  // namespace

// Missing returns early: fields read up to then are already overwritten, while the derived ones
// are still the old ones. OutOfRange comes after everything is filled in, so the caller can ask
// SizeFault for the reason.
gcLevelSettings::ReadResult gcLevelSettings::Read(const pugi::xml_node& settings) {
    if (!settings) return ReadResult::Missing;
    if (!ReadPair(settings, "elSize", cellWidth, cellHeight)) return ReadResult::Missing;
    if (!ReadPair(settings, "grid", columns, rows)) return ReadResult::Missing;
    if (!ReadPair(settings, "block", cellsPerBlockX, cellsPerBlockY)) return ReadResult::Missing;
    if (!ReadPair(settings, "shiftBlock", shiftBlockX, shiftBlockY)) return ReadResult::Missing;
    const pugi::xml_attribute position = settings.attribute("position");
    const pugi::xml_attribute bonusCount = settings.attribute("bonuses");
    if (!position || !bonusCount) return ReadResult::Missing;
    KEL::KS_VECTOR2 centre;
    centre.Parse(position.value());
    positionX = centre.x;
    positionY = centre.y;
    unsigned count = 0;
    ParseUInt(bonusCount.value(), count);
    bonuses = count;
    const pugi::xml_node blockNode = settings.child("block");
    const pugi::xml_node yesNode = settings.child("selection_yes");
    const pugi::xml_node noNode = settings.child("selection_no");
    if (!blockNode || !yesNode || !noNode) return ReadResult::Missing;
    block = KEL::G_SPRITE(blockNode);
    selectionYes = KEL::G_SPRITE(yesNode);
    selectionNo = KEL::G_SPRITE(noNode);
    Derive();
    return SizeFault().empty() ? ReadResult::Loaded : ReadResult::OutOfRange;
}

// Gives the first fault found as text, or an empty string when the sizes hold; Read relies on that
// emptiness. Doubles hold both the int32 and the float fields exactly, so one table serves all
// pairs.
std::string gcLevelSettings::SizeFault() const {
    struct Read {
        const char* attribute;
        double first, second;
    };
    const Read pairs[] = {{"elSize", double(cellWidth), double(cellHeight)},
                          {"grid", double(columns), double(rows)},
                          {"block", double(cellsPerBlockX), double(cellsPerBlockY)},
                          {"shiftBlock", double(shiftBlockX), double(shiftBlockY)},
                          {"position", double(positionX), double(positionY)}};
    for (const gcLevelPairRule& rule : gcLevelSizes::kPairs) {
        const Read* read = std::find_if(std::begin(pairs), std::end(pairs),
                                        [&](const Read& r) { return std::strcmp(r.attribute, rule.attribute) == 0; });
        // Rules and values are matched by attribute name, so a rule added to kPairs without an
        // entry above is reported instead of being skipped.
        if (read == std::end(pairs)) return std::string("no value read for \"") + rule.attribute + "\"";
        if (!rule.first.Holds(read->first) || !rule.second.Holds(read->second))
            return std::string(rule.attribute) + " " + ValueText(read->first) + " " + ValueText(read->second) +
                   " is outside " + RangeText(rule.first) + " x " + RangeText(rule.second);
    }
    // With every pair in range the derived sizes are small and exact.
    const bool fits = frameCornerX >= 0.0f && frameCornerY >= 0.0f &&
                      frameCornerX + float(boardWidth) <= float(gcLevelSizes::kCanvasWidth) &&
                      frameCornerY + float(boardHeight) <= float(gcLevelSizes::kCanvasHeight);
    if (!fits)
        return "the board of " + IntToString(boardWidth) + " x " + IntToString(boardHeight) + " pixels around " +
               ValueText(positionX) + " " + ValueText(positionY) + " does not fit the " +
               IntToString(gcLevelSizes::kCanvasWidth) + " x " + IntToString(gcLevelSizes::kCanvasHeight) +
               " canvas";
    return std::string();
}

void gcLevelSettings::Derive() {
    blocksAcross = BlockCount(columns, cellsPerBlockX);
    blocksDown = BlockCount(rows, cellsPerBlockY);
    // Matches BlockCount, which returns 1 here: the single block then spans the whole line.
    const int32_t blockCellsX = cellsPerBlockX > 0 ? cellsPerBlockX : columns;
    const int32_t blockCellsY = cellsPerBlockY > 0 ? cellsPerBlockY : rows;
    boardWidth = BoardSpan(blocksAcross, cellWidth, blockCellsX, shiftBlockX);
    boardHeight = BoardSpan(blocksDown, cellHeight, blockCellsY, shiftBlockY);
    // The position is the board's centre. At 400 with a width of 292 the corner is 400 - 146 =
    // 254, and with a shift of 2 the grid origin is 252.
    frameCornerX = positionX - static_cast<float>(boardWidth) * 0.5f;
    frameCornerY = positionY - static_cast<float>(boardHeight) * 0.5f;
    gridOriginX = frameCornerX - static_cast<float>(shiftBlockX);
    gridOriginY = frameCornerY - static_cast<float>(shiftBlockY);
}

// Null for an unknown name. Otherwise it points at the entry held in animations, not a copy, so it
// must not outlive that entry.
const KEL::G_ANIMATION* gcLevelSettings::FindAnimation(const std::string& name) const {
    auto it = animations.find(name);
    return it != animations.end() ? &it->second : nullptr;
}
