/*
 * Turns a level's XML into a grid of cells and carries each move from input to result. Pointer or
 * scripted input fills the Selection list, releasing it pushes one open command onto the history,
 * and the cells' later events come back over the bus to keep the list of opened filled cells, from
 * which progress is read. Load needs the settings block filled in first, and LoadResources has to
 * follow Load because looks go to existing cells. Event handlers may ask for an undo or clear the
 * board in mid-event, so posting sections count the nesting and put off deletions and undos until
 * the outermost one ends.
 */
#include "game/gameplay/Process.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Assert.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/graphics/GraphicsBridge.h"
#include "engine/tasks/CommandHistory.h"
#include "game/gameplay/BoardTasks.h"
#include "game/gameplay/CommandOpen.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/LevelSettings.h"
#include "game/gameplay/Random.h"

namespace {

// List answers by reference, so an id out of range needs an empty list that outlives the call.
const std::vector<gcElement*> kNoCells;

// A command may have fewer words than its longest form. Reading past the end gives an empty word
// instead of an error, and the static string keeps the returned reference valid.
const std::string& PartAt(const std::deque<std::string>& parts, std::size_t index) {
    static const std::string empty;
    return index < parts.size() ? parts[index] : empty;
}

KEL::KS_POINT ParsePoint(const std::string& text) {
    KEL::KS_POINT p;
    p.Parse(text);
    return p;
}

}  // namespace

// An unknown or missing word counts as Random. That also decides how RunEffect reads the rest of
// the command, since Line is the one kind without a third number.
gcEffectKind ParseEffectKind(const std::string& text) {
    if (text == "line") return gcEffectKind::Line;
    if (text == "cell") return gcEffectKind::Cell;
    return gcEffectKind::Random;
}

// Falls back to All for an unknown or missing word. Only "cell" makes RunEffect expect a word of
// points after the target.
gcEffectTarget ParseEffectTarget(const std::string& text) {
    if (text == "filled") return gcEffectTarget::Filled;
    if (text == "filled_and_opened") return gcEffectTarget::FilledAndOpened;
    if (text == "selected") return gcEffectTarget::Selected;
    if (text == "cell") return gcEffectTarget::Cells;
    return gcEffectTarget::All;
}

gcProcess::gcProcess(KCEventBus* bus, gcLevelSettings* settings)
    : m_clues(bus), m_history(std::make_unique<KCCommandHistory>()), m_settings(settings), m_bus(bus) {
    RegisterHandler<&gcProcess::UnblockAll>(gcEventId::LevelStarted, this);
    // Right and wrong openings share one handler, which decides by the cell's own type whether the
    // opening counts.
    RegisterHandler<&gcProcess::OnCellOpened>(gcEventId::CellOpenedRight, this);
    RegisterHandler<&gcProcess::OnCellOpened>(gcEventId::CellOpenedWrong, this);
    RegisterHandler<&gcProcess::OnOpenUndone>(gcEventId::OpenUndone, this);
    if (HasBus()) bus->AddListener(this);
}

bool gcProcess::HasBus() const { return VANTOR_ASSERT(m_bus, "the level in play is given the event bus"); }

// While a posting section is open, Clear only moves the cells and the history to the retired
// lists, so DeleteRetired has to follow to free those too.
gcProcess::~gcProcess() {
    Clear();
    DeleteRetired();
}

// ---- loading -------------------------------------------------------------------

bool gcProcess::Load(const pugi::xml_node& elements) {
    // A board is always built from nothing, also after a failed load.
    Clear();
    if (!m_settings) return false;
    bool numbers = false;
    // Without a reader the flag stays false and the load fails. This step comes before the cells
    // are made, so a failure here leaves the lists as empty as Clear made them.
    if (m_fileReader)
        numbers = m_fileReader("numbers", [this](const pugi::xml_node& root) { return LoadNumbers(root); });
    if (!numbers) return false;
    // CreateCells can fail after it has already made cells, when none of them is filled, so the
    // half-built board is thrown away here.
    if (!CreateCells(elements)) {
        Clear();
        return false;
    }
    MarkBonusCells();
    // The clues are built from the finished cell list, and the two panels then lay out the result,
    // so these three calls keep this order after CreateCells.
    m_clues.Build(&m_lists[AllCells], m_settings->columns, m_settings->rows);
    m_rowNumbers.Layout(&m_clues.RowClues());
    m_columnNumbers.Layout(&m_clues.ColumnClues());
    return true;
}

bool gcProcess::LoadNumbers(const pugi::xml_node& numbers) {
    if (!numbers || !m_settings) return false;
    if (!m_rowNumbers.LoadXml(numbers.child("numbersLeft"))) return false;
    if (!m_columnNumbers.LoadXml(numbers.child("numbersUp"))) return false;
    const gcLevelSettings& s = *m_settings;
    // Row numbers are spaced down the board and so take the vertical sizes, while column numbers
    // take the horizontal ones. Both panels start from the same frame corner.
    m_rowNumbers.SetGeometry(s.shiftBlockY, s.cellHeight, s.rows, s.cellsPerBlockY);
    m_columnNumbers.SetGeometry(s.shiftBlockX, s.cellWidth, s.columns, s.cellsPerBlockX);
    for (gcNumbersPanel* panel : {&m_rowNumbers, &m_columnNumbers}) {
        panel->originX = s.frameCornerX;
        panel->originY = s.frameCornerY;
    }
    return true;
}

// Checks the sizes and the element count before the first cell is allocated, then lays the cells
// out row by row. Comments or text between the elements are not counted and take no grid place.
bool gcProcess::CreateCells(const pugi::xml_node& elements) {
    if (!elements) return false;
    const gcLevelSettings& s = *m_settings;
    const int32_t w = s.cellWidth;
    const int32_t h = s.cellHeight;
    if (w <= 0 || h <= 0 || s.columns <= 0 || s.rows <= 0) return false;
    // Every grid place needs exactly one cell: the lookups index the list.
    std::size_t count = 0;
    for (pugi::xml_node child = elements.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) ++count;
    // Each factor is widened before the multiplication, so the product is not formed in 32 bits.
    // The test above has already ruled out negative sizes, which the cast would turn into huge
    // ones.
    if (count != static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows)) return false;

    std::vector<gcElement*>& all = m_lists[AllCells];
    all.reserve(count);
    // Positions run half a cell in from the grid origin: an origin of 100 and a width of 40 start
    // the first column at 120.
    const float startX = static_cast<float>(w) * 0.5f + s.gridOriginX;
    float x = startX;
    float y = static_cast<float>(h) * 0.5f + s.gridOriginY;
    int32_t column = 0;
    int32_t row = 0;
    for (pugi::xml_node child = elements.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // Saturated to 32 bits: a huge number must not wrap round to 100.
        const int32_t type = StringToInt(child.attribute("type").value());
        gcElement* cell = new gcElement(type, row, column);
        cell->Place(x, y, w, h);
        all.push_back(cell);
        // The filled list shares the pointers of the full list. Deletion goes through AllCells
        // alone, so a cell must not be freed from here.
        if (type == GEElement::Square) m_lists[FilledCells].push_back(cell);
        ++column;
        // The shift is negative for a gap, so subtracting it moves the next cell further right.
        // With 5 cells to a block, width 40, shift -2 and a start of 120, the fifth cell stands at
        // 280 and the sixth at 322 instead of 320. The zero test keeps the remainder from dividing
        // by zero.
        if (s.cellsPerBlockX != 0 && column % s.cellsPerBlockX == 0) x -= static_cast<float>(s.shiftBlockX);
        x += static_cast<float>(w);
        // The row is counted before the block test below, so the vertical gap falls after a full
        // block of rows, in the same way as between columns.
        if (column == s.columns) {
            ++row;
            column = 0;
            x = startX;
            if (s.cellsPerBlockY != 0 && row % s.cellsPerBlockY == 0) y -= static_cast<float>(s.shiftBlockY);
            y += static_cast<float>(h);
        }
    }
    // A picture without a filled cell could never be solved.
    return !m_lists[FilledCells].empty();
}

// Shuffles a copy, so FilledCells keeps its row-major order. Taking the first cells of the
// shuffled copy picks different cells without checking for repeats.
void gcProcess::MarkBonusCells() {
    std::vector<gcElement*> shuffled = m_lists[FilledCells];
    DefaultShuffle(shuffled);
    // Capped at the number of filled cells: 5 bonuses on a picture with 3 filled cells mark 3.
    const std::size_t bonuses = std::min<std::size_t>(m_settings->bonuses, shuffled.size());
    for (std::size_t i = 0; i < bonuses; ++i) shuffled[i]->bonus = true;
}

// During a posting the command whose events are being delivered may belong to the current history,
// so that history is set aside instead of destroyed. A new one takes its place at once, which
// keeps m_history from staying null.
void gcProcess::NewHistory() {
    if (m_posting > 0)
        m_retiredHistories.push_back(std::move(m_history));
    m_history = std::make_unique<KCCommandHistory>();
}

void gcProcess::Clear() {
    // Commands first: they point at the cells.
    NewHistory();
    if (m_posting > 0) {
        // A handler of a cell's event cleared the board: the cell that is
        // posting, its command and its task stay alive until the posting ends.
        for (gcElement* cell : m_lists[AllCells]) m_retiredCells.push_back(cell);
    } else {
        for (gcElement* cell : m_lists[AllCells]) delete cell;
    }
    // The other lists hold the same pointers as AllCells, so all of them are emptied together.
    for (auto& list : m_lists) list.clear();
    m_clues.Clear();
    m_rowNumbers.clues = nullptr;
    m_columnNumbers.clues = nullptr;
    m_tasks.Clear();
    m_selecting = false;
    // Undos still waiting were meant for the moves of the cleared board and must not reach those
    // of the next. m_posting is left alone, because each section still open will call EndPosting
    // later.
    m_pendingUndos = 0;
}

// Histories go before cells, because their commands point at the cells. Outside the destructor
// this runs only once no posting section is open.
void gcProcess::DeleteRetired() {
    m_retiredHistories.clear();
    for (gcElement* cell : m_retiredCells) delete cell;
    m_retiredCells.clear();
}

// Only the outermost section does the clean-up and the waiting undos; an inner one just lowers the
// count.
void gcProcess::EndPosting() {
    if (--m_posting > 0) return;
    DeleteRetired();
    while (m_pendingUndos > 0 && m_posting == 0) {
        // Lowered before the call, because Undo opens a section of its own whose EndPosting comes
        // back into this loop. With 3 waiting, the first call leaves 2, which the nested calls
        // work off, and the outer loop then finds 0.
        --m_pendingUndos;
        Undo();
    }
}

// ---- frame ---------------------------------------------------------------------

void gcProcess::Update() {
    m_rowNumbers.Update();
    m_columnNumbers.Update();
    // Tasks run before the walk over the cells, so a cell that a task has just set going is no
    // longer idle when the walk reaches it.
    m_tasks.Tick();
    // One posting section per cell: an undo asked for by a handler of this
    // cell's events runs as soon as they are delivered, so it takes back the
    // move that asked, not a newer one that completes later in this update.
    // A resting cell is passed over: at 60 updates a second the walk over
    // every cell's tasks and looks was most of what a board at rest cost.
    // The test is made when the walk reaches the cell, so one that an
    // earlier cell's events set going still updates in this pass.
    const std::vector<gcElement*>& all = m_lists[AllCells];
    // Walks by index and asks for the size each time, because a handler may clear the board in
    // mid-walk. The list is then empty and the loop ends, where an iterator would be left
    // dangling.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->IsIdle()) continue;
        BeginPosting();
        all[i]->Update();
        EndPosting();
    }
}

// Draws in layers from back to front: opened cells, effects, selection marks, run numbers, clue
// numbers and last the tasks. A cell not yet opened shows no square or cross.
void gcProcess::Render() {
    const std::vector<gcElement*>& all = m_lists[AllCells];
    for (gcElement* cell : all) {
        if (!cell->opened) continue;
        if (cell->type == GEElement::Square) {
            if (cell->hasSquareLook) cell->square.Draw();
        } else if (cell->hasCrossLook) {
            cell->cross.Draw();
        }
    }
    // Effects get a pass of their own, so one that reaches beyond its cell is not covered by the
    // look of a cell drawn later.
    for (gcElement* cell : all)
        if (cell->effect.playing) cell->effect.Draw();

    const std::vector<gcElement*>& selection = m_lists[Selection];
    for (gcElement* cell : selection) {
        // The whole run is marked with the current tool, whatever tool was in use when it began.
        // Any other tool value draws no mark.
        if (m_tool == GEElement::Square)
            cell->selectionYes.Draw();
        else if (m_tool == GEElement::Cross)
            cell->selectionNo.Draw();
    }
    if (selection.size() >= 2 && m_settings && m_settings->fontSelected.font) {
        KCBitmapFont* font = m_settings->fontSelected.font;
        // The font object is reached through a pointer and may serve other text, so its colour and
        // hot spot are changed only for these numbers and put back afterwards.
        const uint32_t savedColor = font->color;
        const int32_t savedHotSpot = font->hotSpot;
        font->color = m_settings->fontSelected.color;
        font->hotSpot = m_settings->fontSelected.hotSpot;
        for (std::size_t i = 0; i < selection.size(); ++i) {
            const gcElement* cell = selection[i];
            // Counts from the anchor, which is first in the list, so the last cell of a run shows
            // the run's length.
            font->Draw(cell->transform.position.x, cell->transform.position.y, u"%i", static_cast<int>(i + 1));
        }
        font->color = savedColor;
        font->hotSpot = savedHotSpot;
    }

    m_rowNumbers.DrawRows();
    m_columnNumbers.DrawColumns();
    m_rowNumbers.DrawMarks();
    m_columnNumbers.DrawMarks();
    m_tasks.Draw();
}

void gcProcess::LoadResources(const KCFontRegistry* fonts) {
    if (m_settings)
        for (gcElement* cell : m_lists[AllCells]) cell->LoadVisuals(*m_settings);
    // Both panels load their resources before either is asked for its fitting scale.
    m_rowNumbers.LoadResources(fonts);
    m_columnNumbers.LoadResources(fonts);
    // Both sides at one size: the size at which neither side's numbers touch
    // (two-digit numbers on the small cells of a large board would).
    const float scale = std::min(m_rowNumbers.FittingScale(), m_columnNumbers.FittingScale());
    // The smaller scale wins: if the rows fit at 0.8 and the columns at 1, both are drawn at 0.8.
    m_rowNumbers.textScale = scale;
    m_columnNumbers.textScale = scale;
}

void gcProcess::ReleaseResources() {
    // Every copy of a look holds its own texture reference.
    for (gcElement* cell : m_lists[AllCells]) {
        cell->square.ReleaseResources();
        cell->cross.ReleaseResources();
        cell->effect.ReleaseResources();
        cell->selectionYes.ReleaseResources();
        cell->selectionNo.ReleaseResources();
    }
    m_rowNumbers.ReleaseResources();
    m_columnNumbers.ReleaseResources();
}

// ---- geometry ------------------------------------------------------------------

int32_t gcProcess::Columns() const { return m_settings ? m_settings->columns : 0; }
int32_t gcProcess::Rows() const { return m_settings ? m_settings->rows : 0; }

// The answer refers to the live list, which changes with the next selection, opening or Clear. A
// caller that needs it beyond that has to copy it.
const std::vector<gcElement*>& gcProcess::List(int32_t id) const {
    if (id < 0 || id >= static_cast<int32_t>(m_lists.size())) return kNoCells;
    return m_lists[static_cast<std::size_t>(id)];
}

gcElement* gcProcess::CellAt(const KEL::KS_POINT& point) const {
    const std::vector<gcElement*>& all = m_lists[AllCells];
    const int32_t columns = Columns();
    const int32_t rows = Rows();
    if (all.empty() || point.x < 0 || point.x > columns - 1 || point.y < 0 || point.y > rows - 1) return nullptr;
    // Cells lie row after row, so with 10 columns the point (3, 2) is cell 23. The size is checked
    // once more below because the grid comes from the settings, which can be replaced while the
    // cells stay.
    const std::size_t index = static_cast<std::size_t>(point.x) + static_cast<std::size_t>(columns) * point.y;
    return index < all.size() ? all[index] : nullptr;
}

// Finds the column and then the row, which takes at most columns + rows tests instead of one for
// each cell. It relies on the cells forming a regular grid, as CreateCells lays them out.
gcElement* gcProcess::CellUnderPointer(float x, float y) const {
    const std::vector<gcElement*>& all = m_lists[AllCells];
    const int32_t columns = Columns();
    const int32_t rows = Rows();
    // The walk below indexes the list by the settings' grid: a settings block
    // re-read for another level must not send it past the cells.
    if (all.empty() || columns <= 0 || rows <= 0 ||
        all.size() != static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows))
        return nullptr;
    // Columns share their x range with row 0, rows their y range with column 0.
    int32_t column = -1;
    for (int32_t c = 0; c < columns; ++c) {
        const gcElement* cell = all[static_cast<std::size_t>(c)];
        // The left edge belongs to the cell and the right edge does not, so two touching cells
        // never both claim a point. A point in the gap between blocks matches no column and gives
        // null.
        if (x >= cell->left && x < cell->left + static_cast<float>(cell->width)) {
            column = c;
            break;
        }
    }
    if (column < 0) return nullptr;
    for (int32_t r = 0; r < rows; ++r) {
        const gcElement* cell = all[static_cast<std::size_t>(columns) * r];
        if (y >= cell->top && y < cell->top + static_cast<float>(cell->height))
            return all[static_cast<std::size_t>(column) + static_cast<std::size_t>(columns) * r];
    }
    return nullptr;
}

KEL::KS_POINT gcProcess::Direction(const KEL::KS_POINT& a, KEL::KS_POINT& b) {
    // In 64 bits: scripted points may lie anywhere in the int32 range.
    const int64_t dx = static_cast<int64_t>(b.x) - a.x;
    const int64_t dy = static_cast<int64_t>(b.y) - a.y;
    if (dx == 0 && dy == 0) return KEL::KS_POINT(0, 0);
    // From (2, 3) to (6, 5) the distances are 4 and 2, so b becomes (6, 3) and the step is (1, 0).
    // The caller's point is changed, which is why CellsAlong passes a copy.
    if (std::llabs(dx) >= std::llabs(dy)) {
        b.y = a.y;
        return KEL::KS_POINT(dx > 0 ? 1 : -1, 0);
    }
    b.x = a.x;
    return KEL::KS_POINT(0, dy > 0 ? 1 : -1);
}

// Lists the cells from one point to the other, both ends included, starting at from. Blocked cells
// are not left out. Equal points give the single cell there, or nothing off the grid.
std::vector<gcElement*> gcProcess::CellsAlong(const KEL::KS_POINT& from, const KEL::KS_POINT& to) const {
    std::vector<gcElement*> cells;
    KEL::KS_POINT end = to;
    const KEL::KS_POINT step = Direction(from, end);
    if (step.x == 0 && step.y == 0) {
        if (gcElement* cell = CellAt(from)) cells.push_back(cell);
        return cells;
    }
    // Walk only the part of the run that can lie on the grid, so a point far
    // outside costs nothing.
    const int32_t limit = step.x != 0 ? Columns() : Rows();
    const int32_t start = step.x != 0 ? from.x : from.y;
    const int32_t stop = step.x != 0 ? end.x : end.y;
    const int32_t dir = step.x != 0 ? step.x : step.y;
    // Cuts the run to the grid. With 10 columns, a run from column 7 to column -5 gets lo 0 and hi
    // 7, and is then walked from 7 down to 0. If lo ends up above hi, the run misses the grid
    // entirely.
    int32_t lo = std::max(std::min(start, stop), 0);
    int32_t hi = std::min(std::max(start, stop), limit - 1);
    if (lo > hi) return cells;
    int32_t first = dir > 0 ? lo : hi;
    const int32_t last = dir > 0 ? hi : lo;
    // The end test stands after the body, so the last cell is included and k never steps past it.
    // CellAt drops the points when the other coordinate is off the grid.
    for (int32_t k = first;; k += dir) {
        const KEL::KS_POINT p = step.x != 0 ? KEL::KS_POINT(k, from.y) : KEL::KS_POINT(from.x, k);
        if (gcElement* cell = CellAt(p)) cells.push_back(cell);
        if (k == last) break;
    }
    return cells;
}

// The share of filled cells opened so far: 3 of 12 give 0.25. A board without cells answers 0
// instead of dividing by zero.
float gcProcess::GetProgress() const {
    const std::size_t filled = m_lists[FilledCells].size();
    if (filled == 0) return 0.0f;
    return static_cast<float>(m_lists[OpenedFilled].size()) / static_cast<float>(filled);
}

gcElement* gcProcess::PickHintCell() const {
    std::vector<gcElement*> candidates;
    // A cell whose reveal is already under way is no candidate either: the
    // hint's own command would be refused on arrival and the hint lost.
    for (gcElement* cell : m_lists[FilledCells])
        if (!cell->opened && !cell->blocked && !cell->IsPending()) candidates.push_back(cell);
    // Null tells the caller that there is nothing left to hint at, and the remainder below is
    // never taken by zero.
    if (candidates.empty()) return nullptr;
    return candidates[GameRandomNext() % candidates.size()];
}

// ---- selection -----------------------------------------------------------------

bool gcProcess::BeginSelection(int32_t tool) {
    float x = 0.0f, y = 0.0f;
    if (!KEL::GfxPointer(x, y)) return false;
    return BeginSelectionAtPointer(tool, x, y);
}

bool gcProcess::BeginSelectionAtPointer(int32_t tool, float x, float y) {
    gcElement* cell = CellUnderPointer(x, y);
    if (!cell) return false;
    return BeginSelectionAt(tool, cell->Point(), false);
}

// Starts a run at its anchor. A refusal leaves the earlier selection as it was; force lets a
// script start on a blocked cell.
bool gcProcess::BeginSelectionAt(int32_t tool, const KEL::KS_POINT& point, bool force) {
    gcElement* cell = CellAt(point);
    if (!cell || (cell->blocked && !force)) return false;
    m_lists[Selection].clear();
    // Listeners hear of the beginning while the list is empty and the old tool still stands, and
    // SelectionBegun only once the anchor, tool and flag are in place.
    if (HasBus()) m_bus->PostCellTool(gcEventId::SelectionBeginning, cell, static_cast<GEElement::Type>(tool));
    m_selecting = true;
    m_tool = tool;
    m_lists[Selection].push_back(cell);
    if (HasBus()) m_bus->PostCellTool(gcEventId::SelectionBegun, cell, static_cast<GEElement::Type>(tool));
    return true;
}

// Serves dragging and hovering alike. With a selection in progress the run is redrawn from the
// anchor; without one the list holds just the cell pointed at.
bool gcProcess::ExtendSelection(int32_t tool, const KEL::KS_POINT& point, bool force) {
    std::vector<gcElement*>& selection = m_lists[Selection];
    if (!selection.empty() && selection.back()->Point() == point) return false;
    gcElement* cell = CellAt(point);
    if (!cell || (cell->blocked && !force)) return false;
    if (!m_selecting) selection.clear();
    std::vector<gcElement*> next;
    // The run is made anew from the anchor each time, so moving back shortens it. From (2, 3) a
    // pointer at (5, 4) gives columns 2 to 5 of row 3, and the end cell is (5, 3), not the one
    // under the pointer.
    if (m_selecting && !selection.empty())
        next = CellsAlong(selection.front()->Point(), point);
    else
        next.push_back(cell);
    if (next.empty()) return false;
    gcElement* end = next.back();
    // Posted before the new run replaces the list, while the entered event follows after. Both
    // carry the new end cell.
    if (HasBus()) m_bus->PostCellTool(gcEventId::SelectionEndLeaving, end, static_cast<GEElement::Type>(tool));
    m_tool = tool;
    m_lists[Selection] = std::move(next);
    if (HasBus()) m_bus->PostCellTool(gcEventId::SelectionEndEntered, end, static_cast<GEElement::Type>(tool));
    return true;
}

void gcProcess::OnPointerMove(int32_t tool) {
    float x = 0.0f, y = 0.0f;
    if (!KEL::GfxPointer(x, y)) return;
    OnPointerMoveTo(tool, x, y);
}

// Off the cells, in a block gap for example, a hover cell is dropped but a run in progress stays,
// so the pointer may leave the grid and come back during a drag.
void gcProcess::OnPointerMoveTo(int32_t tool, float x, float y) {
    if (gcElement* cell = CellUnderPointer(x, y))
        ExtendSelection(tool, cell->Point(), false);
    else if (!m_selecting)
        m_lists[Selection].clear();
}

// Turns the finished run into one command, so a single undo takes back the whole run. A mere hover
// cell is no selection in progress and gives false, and a blocked anchor without force leaves the
// run standing.
bool gcProcess::OnPointerUp(int32_t tool, bool force) {
    std::vector<gcElement*>& selection = m_lists[Selection];
    if (!m_selecting || selection.empty() || (selection.front()->blocked && !force)) return false;
    const float openDelay = m_settings ? m_settings->effects.GetFloat("open_delay") : 0.0f;
    // The run is copied and the selection ended before Push, so whatever runs during Push finds no
    // selection in progress.
    std::vector<gcElement*> cells = selection;
    selection.clear();
    m_selecting = false;
    m_history->Push(new gcCommand_Open(openDelay, cells, tool, m_bus));
    return true;
}

// Quiet skips both the blocked test and the two events. A hover cell counts as a selection here
// too, as the test is for an empty list and not for m_selecting.
bool gcProcess::ResetSelection(bool quiet) {
    std::vector<gcElement*>& selection = m_lists[Selection];
    if (selection.empty()) return false;
    if (!quiet) {
        if (selection.front()->blocked) return false;
        // Goes out while the list still holds the cancelled run; SelectionCleared follows once it
        // is empty.
        if (HasBus()) m_bus->Post(gcEventId::SelectionCancelled);
    }
    m_lists[Selection].clear();
    m_selecting = false;
    if (!quiet && HasBus()) m_bus->Post(gcEventId::SelectionCleared);
    return true;
}

// Tests neither blocked nor opened; PickHintCell leaves such cells out when it chooses. The answer
// is the one the history gives to the push.
bool gcProcess::OpenCellAt(const KEL::KS_POINT& point) {
    gcElement* cell = CellAt(point);
    if (!cell) return false;
    return m_history->Push(new gcCommand_Open(0.0f, {cell}, GEElement::Square, m_bus));
}

bool gcProcess::Undo() {
    // True here means that the request was noted, not that a move was taken back. EndPosting
    // carries it out later.
    if (m_posting > 0) {
        ++m_pendingUndos;
        return true;
    }
    // Undoing posts events as well, so it runs in its own section: a handler that asks for another
    // undo is queued, and one that clears the board does not destroy the history in use.
    BeginPosting();
    const bool undone = m_history->Undo();
    EndPosting();
    return undone;
}

// ---- events --------------------------------------------------------------------

void gcProcess::UnblockAll() {
    for (gcElement* cell : m_lists[AllCells]) cell->blocked = false;
}

void gcProcess::OnCellOpened(gcElement* cell) {
    // Only this board's cells (a cell of a board cleared meanwhile is not).
    if (!cell || cell->type != GEElement::Square || CellAt(cell->Point()) != cell) return;
    // Appending keeps the opening order. Crosses were turned away above, so the list compares
    // directly with FilledCells in GetProgress.
    m_lists[OpenedFilled].push_back(cell);
}

void gcProcess::OnOpenUndone(const std::vector<gcElement*>* cells) {
    if (!cells) return;
    std::vector<gcElement*>& opened = m_lists[OpenedFilled];
    for (gcElement* cell : *cells) {
        // Only pointers are compared, and a cell that was never listed, such as a cross, is passed
        // over. Erasing keeps the order of the rest.
        auto it = std::find(opened.begin(), opened.end(), cell);
        if (it != opened.end()) opened.erase(it);
    }
}

// ---- blocking and effects ------------------------------------------------------

void gcProcess::AddTask(KEL::KC_BASE* task) {
    if (task) m_tasks.Add(task);
}

// The effect is optional: without a name, factory, settings or matching animation nothing starts.
// The callers have set the blocked flags by then, so blocking does not depend on it.
void gcProcess::AddCellEffect(const std::vector<gcElement*>& cells, const std::string& effectName) {
    if (effectName.empty() || !m_taskFactory || !m_settings) return;
    const KEL::G_ANIMATION* animation = m_settings->FindAnimation(effectName);
    if (!animation) return;
    gcBoardEffectRequest request;
    request.kind = gcEffectKind::Cell;
    request.target = gcEffectTarget::Cells;
    request.cells = cells;
    request.animation = animation;
    request.first = 1.0f;
    AddTask(m_taskFactory->CreateEffect(request));
}

void gcProcess::SetAllBlocked(bool flag, const std::string& effectName) {
    for (gcElement* cell : m_lists[AllCells]) cell->blocked = flag;
    AddCellEffect(m_lists[AllCells], effectName);
}

void gcProcess::SetBlocked(bool flag, const std::vector<KEL::KS_POINT>& points, const std::string& effectName) {
    std::vector<gcElement*> cells;
    // Points off the grid are skipped, and the others still take the flag and the effect.
    for (const KEL::KS_POINT& p : points) {
        if (gcElement* cell = CellAt(p)) {
            cell->blocked = flag;
            cells.push_back(cell);
        }
    }
    AddCellEffect(cells, effectName);
}

// The index moves on only past words that are present, so optional words shift the later ones. A
// line effect on "filled" has its numbers at 3 and 4 and its animation at 5; a cell effect with
// points has them at 3, numbers at 4 to 6 and the animation at 7.
void gcProcess::RunEffect(const std::deque<std::string>& parts) {
    // effect_start, kind, target, [points], first, second, [third], animation
    std::size_t i = 1;
    gcBoardEffectRequest request;
    request.kind = ParseEffectKind(PartAt(parts, i++));
    request.target = ParseEffectTarget(PartAt(parts, i++));
    switch (request.target) {
        case gcEffectTarget::Filled: request.list = &m_lists[FilledCells]; break;
        case gcEffectTarget::FilledAndOpened: request.list = &m_lists[OpenedFilled]; break;
        case gcEffectTarget::Selected: request.list = &m_lists[Selection]; break;
        case gcEffectTarget::Cells: break;
        case gcEffectTarget::All: request.list = &m_lists[AllCells]; break;
    }
    if (request.target == gcEffectTarget::Cells) {
        for (const KEL::KS_POINT& p : SplitPoints(PartAt(parts, i++)))
            if (gcElement* cell = CellAt(p)) request.cells.push_back(cell);
    } else {
        // Copies the cells on the list at this moment, while request.list points at the board's
        // own list, which goes on changing. Each target other than Cells has set that pointer
        // above.
        request.cells = *request.list;
    }
    request.first = StringToFloat(PartAt(parts, i++));
    request.second = StringToFloat(PartAt(parts, i++));
    if (request.kind != gcEffectKind::Line) request.third = StringToFloat(PartAt(parts, i++));
    if (!m_settings || !m_taskFactory) return;
    request.animation = m_settings->FindAnimation(PartAt(parts, i));
    if (!request.animation) return;
    AddTask(m_taskFactory->CreateEffect(request));
}

// Runs one text command whose first word is its name. Unknown names are ignored, and missing words
// reach the parsers as empty text.
void gcProcess::OnCommand(const std::deque<std::string>& parts) {
    if (parts.empty()) return;
    const std::string& command = parts[0];
    if (command == "effect_start") {
        RunEffect(parts);
    } else if (command == "effect_end") {
        // The finish message is sent while the tasks are still listed. The list is shared, so this
        // also ends drags started by "fill" or "selection", not just effects.
        m_tasks.Broadcast(KEL::kTaskFinish, KEL::KSTaskValue{}, 0);
        m_tasks.Clear();
    } else if (command == "fill" || command == "selection") {
        if (!m_taskFactory) return;
        gcBoardDragRequest request;
        // The two commands take the same words and differ only in this flag.
        request.opens = command == "fill";
        request.from = ParsePoint(PartAt(parts, 1));
        request.to = ParsePoint(PartAt(parts, 2));
        request.duration = StringToFloat(PartAt(parts, 3));
        request.delay = StringToFloat(PartAt(parts, 4));
        // The tool is an optional sixth word; without it the drag uses the fill tool.
        request.tool = parts.size() > 5 ? ParseElementType(parts[5]) : GEElement::Square;
        request.board = this;
        AddTask(m_taskFactory->CreateDrag(request));
    } else if (command == "make_bonus") {
        if (gcElement* cell = CellAt(ParsePoint(PartAt(parts, 1)))) cell->bonus = true;
    } else if (command == "undo") {
        Undo();
    } else if (command == "block") {
        // Here the points come first and the flag second, whereas "is_block" has no points and
        // carries its flag in their place.
        SetBlocked(StringToBool(PartAt(parts, 2)), SplitPoints(PartAt(parts, 1)), PartAt(parts, 3));
    } else if (command == "is_block") {
        SetAllBlocked(StringToBool(PartAt(parts, 1)), PartAt(parts, 2));
    } else if (command == "reset_selection") {
        // Quiet, so a script can drop the selection even when its first cell is blocked, and no
        // event is posted.
        ResetSelection(true);
    }
}
