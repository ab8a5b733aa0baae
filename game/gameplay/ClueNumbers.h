#pragma once
// The clue numbers: the run lengths left of every row and above every
// column. gcClueModel computes them from the cells' true types and crosses a
// number out once the cells opened so far prove its run complete; undo takes
// the mark away again. gcNumbersPanel places and draws one side of them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/graphics/Animation.h"

class gcElement;
class KCBitmapFont;
class KCFontRegistry;

// One run of one line.
struct gcClueNumber {
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t lastColumn = 0;
    int32_t lastRow = 0;
    int32_t length = 0;  // 0 for the zero clue of a line without filled cells
    KEL::G_ANIMATION mark;
    bool crossed = false;
    // Where the panel puts the number (set by the layout).
    float placeX = 0.0f;
    float placeY = 0.0f;
    // Whether the mark holds an animation read from the numbers file.
    bool hasMark = false;

    // True when the cell lies between the first and the last cell.
    bool Contains(const gcElement* cell) const;
};

using gcClueLine = std::vector<std::unique_ptr<gcClueNumber>>;
using gcClueLines = std::vector<gcClueLine>;

class gcClueModel : public KEL::gListener {
public:
    // Registers for 18, 19 and 22 and joins the bus (when given).
    explicit gcClueModel(KCEventBus* bus);
    ~gcClueModel() override;

    // cells: the board's all-cells list, row-major, columns x rows long.
    void Build(const std::vector<gcElement*>* cells, int32_t columns, int32_t rows);
    void Clear();

    const gcClueLines& RowClues() const { return m_rowClues; }
    const gcClueLines& ColumnClues() const { return m_columnClues; }
    gcClueLines& RowClues() { return m_rowClues; }
    gcClueLines& ColumnClues() { return m_columnClues; }
    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }

    // Whether the cells of the range prove it complete: every filled cell is
    // open; a range without filled cells only when every cell is open.
    bool CheckRowRange(int32_t row, int32_t firstColumn, int32_t lastColumn) const;
    bool CheckColumnRange(int32_t column, int32_t firstRow, int32_t lastRow) const;
    // Whether a run of the clue's length could not fit both after and before it.
    bool IsRowRunFixed(const gcClueNumber& clue) const;
    bool IsColumnRunFixed(const gcClueNumber& clue) const;
    // The only longest clue of the line, or null on a tie.
    const gcClueNumber* LongestRowClue(int32_t row) const;
    const gcClueNumber* LongestColumnClue(int32_t column) const;

    void OnCellOpened(gcElement* cell);
    void OnOpenUndone(const std::vector<gcElement*>* cells);

private:
    const gcElement* CellAt(int32_t column, int32_t row) const;
    // Longest stretch of cells that could still hold a run: cells from
    // first to last of one line, stepping by stride through the cell list.
    int32_t LongestFreeRun(int32_t firstIndex, int32_t count, int32_t stride) const;
    bool CheckRange(int32_t firstIndex, int32_t count, int32_t stride) const;
    bool IsRunFixed(int32_t lineStart, int32_t lineLength, int32_t stride, int32_t runFirst,
                    int32_t runLast, int32_t length) const;
    static const gcClueNumber* Longest(const gcClueLine& line);
    // Crossing rules over one line; true when a rule crossed a number.
    bool CrossLine(gcClueLine& line, bool isRow, int32_t index);
    static void Cross(gcClueNumber& clue);

    gcClueLines m_rowClues;
    gcClueLines m_columnClues;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    const std::vector<gcElement*>* m_cells = nullptr;
};

// One side of the numbers: side 1 the rows (left of the board), side 0 the
// columns (above it).
class gcNumbersPanel {
public:
    int32_t side;
    KCBitmapFont* font = nullptr;
    gcClueLines* clues = nullptr;
    uint32_t crossedColor = 0xFFFFFFFFu;
    uint32_t color = 0xFFFFCC00u;
    std::string fontName;
    KEL::G_ANIMATION mark;
    // From the middle of the line, the place of the number nearest the board
    // (x away from the board for rows, y for columns).
    KEL::KS_VECTOR2 shiftFirst;
    int32_t interval = 10;
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t blockGap = 0;
    int32_t cellSize = 0;
    int32_t lineCount = 0;
    int32_t linesPerBlock = 0;
    float textScale = 1.0f;  // the numbers are drawn at this size (1 their font's own)

    explicit gcNumbersPanel(int32_t side_) : side(side_) {}

    // Reads the looks from the side's element; false when one of the five
    // attributes is missing.
    bool LoadXml(const pugi::xml_node& node);
    void SetGeometry(int32_t gap, int32_t size, int32_t lines, int32_t perBlock);
    // Places every number of the side and gives each its mark.
    void Layout(gcClueLines* lines);
    // Looks the font up by name (null when unknown or without a registry).
    void LoadResources(const KCFontRegistry* fonts);
    void ReleaseResources();
    // The largest size, at most the font's own, at which no two numbers of
    // the side touch: side by side in a row's list (the interval apart) or
    // in neighbouring columns (a cell apart). 1 without a font or numbers.
    float FittingScale() const;
    // Advances the marks of crossed numbers.
    void Update();
    void DrawRows();
    void DrawColumns();
    void DrawMarks();

private:
    void Place();
    void DrawNumbers();

    bool m_hasMark = false;
};
