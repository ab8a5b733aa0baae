/*
 * Computes the run lengths of filled cells for each row and column, crosses them out as cells
 * open, and lays out and draws them. Build scans the board list into clue objects, which the
 * panels then work on through a pointer to the same lists. Cell events from the bus re-check only
 * the row and column of the opened cell, and undo events lift the crosses again. Build makes fresh
 * clues without places or marks, so Layout has to follow it, and SetGeometry has to come before
 * Layout. The cell list is borrowed and must live until Clear or the next Build.
 */
#include "game/gameplay/ClueNumbers.h"

#include <algorithm>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/FontRegistry.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"

// Both ends count as inside. A run is one cell thick, so the same rectangle test serves rows and
// columns, and a zero clue contains each cell of its line. A null cell is outside.
bool gcClueNumber::Contains(const gcElement* cell) const {
    return cell && cell->column >= firstColumn && cell->column <= lastColumn && cell->row >= firstRow &&
           cell->row <= lastRow;
}

// ---- model --------------------------------------------------------------------

gcClueModel::gcClueModel(KCEventBus* bus) {
    // Right and wrong openings share one handler because the crossing rules look only at which
    // cells are open and filled, not at how the move was judged.
    RegisterHandler<&gcClueModel::OnCellOpened>(gcEventId::CellOpenedRight, this);
    RegisterHandler<&gcClueModel::OnCellOpened>(gcEventId::CellOpenedWrong, this);
    RegisterHandler<&gcClueModel::OnOpenUndone>(gcEventId::OpenUndone, this);
    if (VANTOR_ASSERT(bus, "the level in play is given the event bus")) bus->AddListener(this);
}

gcClueModel::~gcClueModel() { Clear(); }

void gcClueModel::Clear() {
    m_rowClues.clear();
    m_columnClues.clear();
    m_columns = m_rows = 0;
    // The event handlers return at once while this is null, so events that arrive between two
    // boards are ignored.
    m_cells = nullptr;
}

const gcElement* gcClueModel::CellAt(int32_t column, int32_t row) const {
    // Row-major: with 5 columns, column 2 of row 3 is entry 2 + 5 * 3 = 17. Nothing is
    // range-checked here, so callers pass valid positions.
    return (*m_cells)[static_cast<std::size_t>(column + m_columns * row)];
}

void gcClueModel::Build(const std::vector<gcElement*>* cells, int32_t columns, int32_t rows) {
    Clear();
    m_cells = cells;
    m_columns = columns;
    m_rows = rows;
    // The product is taken in size_t so that it is compared in the same type as the list's size.
    // On a mismatch the dimensions go back to zero, which makes the range checks in the handlers
    // and in CheckRowRange and CheckColumnRange turn everything away.
    if (!cells || columns <= 0 || rows <= 0 ||
        cells->size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
        m_columns = m_rows = 0;
        return;
    }
    m_rowClues.resize(static_cast<std::size_t>(rows));
    m_columnClues.resize(static_cast<std::size_t>(columns));

    // One scan per line; isRow picks the axis.
    auto scan = [this](gcClueLine& line, bool isRow, int32_t index) {
        const int32_t count = isRow ? m_columns : m_rows;
        // Points at the run being extended, or null in a gap. Clues are held by unique_ptr, so the
        // pointer stays good while the line grows. Filled, filled, empty, filled gives a run of 2
        // over cells 0 to 1 and a run of 1 at cell 3.
        gcClueNumber* run = nullptr;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t column = isRow ? k : index;
            const int32_t row = isRow ? index : k;
            if (CellAt(column, row)->IsFilled()) {
                if (!run) {
                    line.push_back(std::make_unique<gcClueNumber>());
                    run = line.back().get();
                    run->firstColumn = run->lastColumn = column;
                    run->firstRow = run->lastRow = row;
                    run->length = 1;
                } else {
                    ++run->length;
                    run->lastColumn = column;
                    run->lastRow = row;
                }
            } else {
                run = nullptr;
            }
        }
        if (line.empty()) {
            // The zero clue spans its whole line.
            line.push_back(std::make_unique<gcClueNumber>());
            gcClueNumber& zero = *line.back();
            zero.firstColumn = isRow ? 0 : index;
            zero.firstRow = isRow ? index : 0;
            zero.lastColumn = isRow ? m_columns - 1 : index;
            zero.lastRow = isRow ? index : m_rows - 1;
            zero.length = 0;
        }
    };
    for (int32_t r = 0; r < rows; ++r) scan(m_rowClues[static_cast<std::size_t>(r)], true, r);
    for (int32_t c = 0; c < columns; ++c) scan(m_columnClues[static_cast<std::size_t>(c)], false, c);
}

// A closed filled cell settles it at once. Without filled cells the range proves nothing until its
// last cell is open, which is how a zero clue gets completed. The stride is 1 along a row and the
// column count down a column.
bool gcClueModel::CheckRange(int32_t firstIndex, int32_t count, int32_t stride) const {
    bool anyFilled = false;
    bool allOpened = true;
    for (int32_t k = 0; k < count; ++k) {
        const gcElement* cell = (*m_cells)[static_cast<std::size_t>(firstIndex + k * stride)];
        if (cell->IsFilled()) {
            if (!cell->opened) return false;
            anyFilled = true;
        }
        if (!cell->opened) allOpened = false;
    }
    return anyFilled || allOpened;
}

bool gcClueModel::CheckRowRange(int32_t row, int32_t firstColumn, int32_t lastColumn) const {
    if (row < 0 || row >= m_rows) return false;
    // Clamping keeps the index inside this row; a column past the end would otherwise read cells
    // of the next row.
    firstColumn = std::max(firstColumn, 0);
    lastColumn = std::min(lastColumn, m_columns - 1);
    return CheckRange(firstColumn + m_columns * row, lastColumn - firstColumn + 1, 1);
}

bool gcClueModel::CheckColumnRange(int32_t column, int32_t firstRow, int32_t lastRow) const {
    if (column < 0 || column >= m_columns) return false;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, m_rows - 1);
    return CheckRange(column + m_columns * firstRow, lastRow - firstRow + 1, m_columns);
}

// Closed cells count as free, since they may still hide a run. Opened empty cells end a stretch at
// full length, while opened filled cells also take away the closed neighbour on either side.
int32_t gcClueModel::LongestFreeRun(int32_t firstIndex, int32_t count, int32_t stride) const {
    int32_t run = 0;
    int32_t best = 0;
    for (int32_t k = 0; k < count; ++k) {
        const gcElement* cell = (*m_cells)[static_cast<std::size_t>(firstIndex + k * stride)];
        if (!cell->opened) {
            ++run;
        } else if (cell->IsFilled()) {
            // The cell next to a filled cell can only be a gap.
            best = std::max(best, run - 1);
            // Starting at -1 uses up the next closed cell as the gap. Three closed cells, an
            // opened filled one and three more closed cells give 3 - 1 = 2 on the left and -1 + 3
            // = 2 on the right.
            run = -1;
        } else {
            best = std::max(best, run);
            run = 0;
        }
    }
    return std::max(best, run);
}

// Asks whether another run of this length would still have room on both sides, in which case the
// opened run could be mistaken for a different clue. One side without room is enough to call it
// fixed. Positions count along the line, and lineStart with stride turns them into list indices.
bool gcClueModel::IsRunFixed(int32_t lineStart, int32_t lineLength, int32_t stride, int32_t runFirst,
                             int32_t runLast, int32_t length) const {
    // The first cell past the run and its gap. In a line of 10 with a run of 2 at cells 2 to 3,
    // this is 5, leaving cells 5 to 9. On the other side beforeLast is 3 - 2 - 1 = 0, so only cell
    // 0 is left, too short for 2, and the run is fixed.
    const int32_t afterFirst = runFirst + length + 1;
    if (afterFirst > lineLength - 1) return true;
    if (LongestFreeRun(lineStart + afterFirst * stride, lineLength - afterFirst, stride) < length) return true;
    const int32_t beforeLast = runLast - length - 1;
    if (beforeLast < 0) return true;
    if (LongestFreeRun(lineStart, beforeLast + 1, stride) < length) return true;
    return false;
}

bool gcClueModel::IsRowRunFixed(const gcClueNumber& clue) const {
    // A row starts at m_columns * row in the cell list and advances by 1. A column starts at its
    // own index and advances by m_columns.
    return IsRunFixed(m_columns * clue.firstRow, m_columns, 1, clue.firstColumn, clue.lastColumn, clue.length);
}

bool gcClueModel::IsColumnRunFixed(const gcClueNumber& clue) const {
    return IsRunFixed(clue.firstColumn, m_rows, m_columns, clue.firstRow, clue.lastRow, clue.length);
}

const gcClueNumber* gcClueModel::Longest(const gcClueLine& line) {
    const gcClueNumber* best = nullptr;
    bool tie = false;
    for (const auto& clue : line) {
        if (!best || clue->length > best->length) {
            best = clue.get();
            // A longer clue cancels an earlier tie: 2, 2, 3 gives the 3, while 3, 1, 3 gives null.
            tie = false;
        } else if (clue->length == best->length) {
            tie = true;
        }
    }
    return tie ? nullptr : best;
}

const gcClueNumber* gcClueModel::LongestRowClue(int32_t row) const {
    if (row < 0 || row >= static_cast<int32_t>(m_rowClues.size())) return nullptr;
    return Longest(m_rowClues[static_cast<std::size_t>(row)]);
}

const gcClueNumber* gcClueModel::LongestColumnClue(int32_t column) const {
    if (column < 0 || column >= static_cast<int32_t>(m_columnClues.size())) return nullptr;
    return Longest(m_columnClues[static_cast<std::size_t>(column)]);
}

void gcClueModel::Cross(gcClueNumber& clue) {
    // An already crossed clue is left alone, so its animation isn't restarted when the line is
    // checked again.
    if (clue.crossed) return;
    clue.crossed = true;
    StartAnimation(clue.mark);
}

bool gcClueModel::CrossLine(gcClueLine& line, bool isRow, int32_t index) {
    // With the whole line proven there is nothing left to mistake, so all its clues are crossed
    // without the rules below. False is returned because another pass could not add anything to
    // this line.
    const bool whole = isRow ? CheckRowRange(index, 0, m_columns - 1) : CheckColumnRange(index, 0, m_rows - 1);
    if (whole) {
        for (auto& clue : line) Cross(*clue);
        return false;
    }
    bool changed = false;
    const gcClueNumber* longest = Longest(line);
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        gcClueNumber& clue = *line[i];
        if (clue.crossed) continue;
        const bool complete = isRow ? CheckRowRange(index, clue.firstColumn, clue.lastColumn)
                                    : CheckColumnRange(index, clue.firstRow, clue.lastRow);
        if (!complete) continue;
        const bool fixed = isRow ? IsRowRunFixed(clue) : IsColumnRunFixed(clue);
        const gcClueNumber* previous = i > 0 ? line[i - 1].get() : nullptr;
        const gcClueNumber* next = i + 1 < n ? line[i + 1].get() : nullptr;
        // A complete run is crossed only when it can be told from the other clues: it is the
        // single longest, it is fixed at an end of the line, its neighbour is already crossed, or
        // it is fixed and longer than a neighbour. Being complete alone is not enough, since the
        // player can't yet tell which number it belongs to.
        const bool cross = &clue == longest || (i == 0 && fixed) || (i + 1 == n && fixed) ||
                           (previous && previous->crossed) || (next && next->crossed) ||
                           (previous && previous->length < clue.length && fixed) ||
                           (next && next->length < clue.length && fixed);
        if (cross) {
            Cross(clue);
            changed = true;
        }
    }
    return changed;
}

void gcClueModel::OnCellOpened(gcElement* cell) {
    if (!cell || !m_cells || cell->row < 0 || cell->row >= m_rows || cell->column < 0 || cell->column >= m_columns)
        return;
    bool changed;
    // CrossLine walks forward, so a cross spreads to later clues in one pass but to earlier ones
    // only in the next. If the last of three complete clues is crossed first, the middle one
    // follows in pass two and the first in pass three. The loop ends because a pass reports a
    // change only for a newly crossed clue.
    do {
        changed = false;
        if (CrossLine(m_rowClues[static_cast<std::size_t>(cell->row)], true, cell->row)) changed = true;
        if (CrossLine(m_columnClues[static_cast<std::size_t>(cell->column)], false, cell->column)) changed = true;
    } while (changed);
}

void gcClueModel::OnOpenUndone(const std::vector<gcElement*>* cells) {
    if (!cells || !m_cells) return;
    auto uncross = [](gcClueLine& line, const gcElement* cell) {
        for (auto& clue : line) {
            // Only clues whose span holds an undone cell lose their cross; the others in the line
            // keep theirs.
            if (clue->crossed && clue->Contains(cell)) {
                clue->crossed = false;
                clue->mark.playing = false;
            }
        }
    };
    for (const gcElement* cell : *cells) {
        if (!cell || cell->row < 0 || cell->row >= m_rows || cell->column < 0 || cell->column >= m_columns)
            continue;
        uncross(m_rowClues[static_cast<std::size_t>(cell->row)], cell);
        uncross(m_columnClues[static_cast<std::size_t>(cell->column)], cell);
    }
}

// ---- panel --------------------------------------------------------------------

bool gcNumbersPanel::LoadXml(const pugi::xml_node& node) {
    if (!node) return false;
    const pugi::xml_attribute fontAttr = node.attribute("font");
    const pugi::xml_attribute colorAttr = node.attribute("font_color");
    const pugi::xml_attribute crossAttr = node.attribute("font_cross");
    const pugi::xml_attribute intervalAttr = node.attribute("interval");
    const pugi::xml_attribute shiftAttr = node.attribute("shift_first");
    // Checked before any field is written, so a failed load leaves the panel as it was.
    if (!fontAttr || !colorAttr || !crossAttr || !intervalAttr || !shiftAttr) return false;
    fontName = fontAttr.value();
    color = ParseHexUInt(colorAttr.value());
    crossedColor = ParseHexUInt(crossAttr.value());
    interval = StringToInt(intervalAttr.value());
    shiftFirst = KEL::KS_VECTOR2();
    shiftFirst.Parse(shiftAttr.value());
    mark = KEL::G_ANIMATION();
    // A missing animation doesn't fail the load; the numbers are then drawn without marks.
    m_hasMark = mark.LoadXml(node);
    return true;
}

void gcNumbersPanel::SetGeometry(int32_t gap, int32_t size, int32_t lines, int32_t perBlock) {
    blockGap = gap;
    cellSize = size;
    lineCount = lines;
    linesPerBlock = perBlock;
}

void gcNumbersPanel::Place() {
    if (!clues) return;
    const bool rows = side == 1;
    // Along the lines: the axis that advances from line to line. A number
    // stands on the middle of its line, whatever the cell size; shift_first
    // only moves it from there (its other component keeps the numbers off
    // the board).
    const float middle = static_cast<float>(cellSize) * 0.5f;
    float along = rows ? originY + shiftFirst.y + middle : originX + shiftFirst.x + middle;
    const int32_t count = static_cast<int32_t>(clues->size());
    for (int32_t i = 0; i < count; ++i) {
        if (linesPerBlock != 0 && i % linesPerBlock == 0) along -= static_cast<float>(blockGap);
        float across = rows ? originX - shiftFirst.x : originY - shiftFirst.y;
        gcClueLine& line = (*clues)[static_cast<std::size_t>(i)];
        // Runs backwards because the last clue stands nearest the board. With interval 10, clues
        // 3, 1, 2 put the 2 at the start, the 1 at -10 and the 3 at -20.
        for (auto it = line.rbegin(); it != line.rend(); ++it) {
            const float x = rows ? across : along;
            const float y = rows ? along : across;
            (*it)->placeX = static_cast<float>(static_cast<int32_t>(x));
            (*it)->placeY = static_cast<float>(static_cast<int32_t>(y));
            across -= static_cast<float>(interval);
        }
        along += static_cast<float>(cellSize);
    }
}

void gcNumbersPanel::Layout(gcClueLines* lines) {
    clues = lines;
    if (!clues) return;
    // The places must be known before the marks are moved onto them below.
    Place();
    mark.LoadResources();
    for (auto& line : *clues) {
        for (auto& clue : line) {
            clue->mark = mark;
            if (KEL::KS_TRANSFORM3* t = clue->mark.Transform()) {
                t->position.x += clue->placeX;
                t->position.y += clue->placeY;
            }
            clue->hasMark = m_hasMark;
        }
    }
}

void gcNumbersPanel::LoadResources(const KCFontRegistry* fonts) {
    font = fonts ? fonts->Find(fontName) : nullptr;
}

void gcNumbersPanel::ReleaseResources() {
    mark.ReleaseResources();
    if (!clues) return;
    for (auto& line : *clues)
        for (auto& clue : line) clue->mark.ReleaseResources();
}

void gcNumbersPanel::Update() {
    if (!clues) return;
    for (auto& line : *clues)
        for (auto& clue : line)
            if (clue->crossed) clue->mark.Advance();
}

float gcNumbersPanel::FittingScale() const {
    if (!font || !clues) return 1.0f;
    // Pixels kept free between two numbers.
    constexpr float kGap = 3.0f;
    auto width = [this](const gcClueNumber& clue) {
        const std::string digits = std::to_string(clue.length);
        return static_cast<float>(font->LineWidth(std::u16string(digits.begin(), digits.end())));
    };
    float scale = 1.0f;
    auto fit = [&scale](float room, float needed) {
        // The floor of 1 keeps the scale positive in very tight rooms, and an empty width is
        // skipped to avoid dividing by zero. A cell of 20 and a width of 34 give 17 / 34 = 0.5.
        if (needed > 0.0f) scale = std::min(scale, std::max(room - kGap, 1.0f) / needed);
    };
    for (const gcClueLine& line : *clues) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const float w = width(*line[i]);
            if (side == 0) {
                fit(static_cast<float>(cellSize), w);
            } else if (i + 1 < line.size()) {
                // Half of each number reaches towards the other, so two neighbours need half their
                // summed widths. Widths 8 and 12 need 10.
                fit(static_cast<float>(interval), (w + width(*line[i + 1])) / 2.0f);
            }
        }
    }
    return scale;
}

void gcNumbersPanel::DrawNumbers() {
    if (!font || !clues) return;
    // The font comes from the registry rather than from the panel, so its settings are put back
    // after drawing for whoever uses it next.
    const uint32_t savedColor = font->color;
    const int32_t savedHotSpot = font->hotSpot;
    const KEL::KS_VECTOR3 savedScale = font->transform.scale;
    font->hotSpot = 4;
    font->transform.scale = KEL::KS_VECTOR3(textScale, textScale, 1.0f);
    for (auto& line : *clues) {
        for (auto& clue : line) {
            font->color = clue->crossed ? crossedColor : color;
            font->Draw(clue->placeX, clue->placeY, u"%i", clue->length);
        }
    }
    font->color = savedColor;
    font->hotSpot = savedHotSpot;
    font->transform.scale = savedScale;
}

void gcNumbersPanel::DrawRows() {
    if (side == 1) DrawNumbers();
}

void gcNumbersPanel::DrawColumns() {
    if (side == 0) DrawNumbers();
}

void gcNumbersPanel::DrawMarks() {
    if (!clues) return;
    for (auto& line : *clues)
        for (auto& clue : line)
            if (clue->crossed && clue->hasMark) clue->mark.Draw();
}
