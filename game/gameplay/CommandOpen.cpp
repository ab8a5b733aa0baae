/*
 * Runs one move as a chain of delayed cell reveals and reports it on the event bus. Execute hands
 * each cell a delay and a callback; each callback leads to Revealed, which posts that cell's
 * result and, after the last one, the result of the move. The list is trimmed to the accepted
 * cells first, because completion is a count against its size.
 */
#include "game/gameplay/CommandOpen.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/EventBus.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"

gcCommand_Open::gcCommand_Open(float openDelay, const std::vector<gcElement*>& cells, int32_t tool,
                               KCEventBus* bus)
    : KICommandBase("open"), m_cells(cells), m_tool(tool), m_openDelay(openDelay), m_bus(bus) {}

gcCommand_Open::~gcCommand_Open() {
    // A cell whose reveal is still pending must not call back into a freed
    // command (the history is cleared with the board, which deletes the
    // cells first; this covers a command deleted on its own).
    for (gcElement* cell : m_cells) {
        if (cell && cell->command == this) {
            cell->resultCallback = nullptr;
            cell->command = nullptr;
        }
    }
}

bool gcCommand_Open::Execute() {
    float delay = 0.0f;
    std::vector<gcElement*> refused;
    for (gcElement* cell : m_cells) {
        // The delay grows only for accepted cells, so a refused one leaves no pause: with 0.1
        // seconds, accepted, refused, accepted start at 0 and 0.1.
        if (cell && cell->Open(m_tool, delay, this, &gcCommand_Open::OnCellRevealed))
            delay += m_openDelay;
        else
            refused.push_back(cell);
    }
    for (gcElement* cell : refused) {
        // Removes one entry per refusal, after the loop above so its iteration isn't disturbed.
        auto it = std::find(m_cells.begin(), m_cells.end(), cell);
        if (it != m_cells.end()) m_cells.erase(it);
    }
    return !m_cells.empty();
}

bool gcCommand_Open::IsComplete() { return m_openedCount == static_cast<int32_t>(m_cells.size()); }

void gcCommand_Open::OnCellRevealed(gcCommand_Open* command, gcElement* cell, bool right) {
    if (command) command->Revealed(cell, right);
}

bool gcCommand_Open::HasBus() const { return VANTOR_ASSERT(m_bus, "the level in play is given the event bus"); }

void gcCommand_Open::Revealed(gcElement* cell, bool right) {
    if (right) {
        if (HasBus()) m_bus->PostCell(gcEventId::CellOpenedRight, cell);
    } else {
        // One wrong cell decides the verdict for the whole move.
        m_allRight = false;
        if (HasBus()) m_bus->PostCell(gcEventId::CellOpenedWrong, cell);
    }
    ++m_openedCount;
    if (m_openedCount == static_cast<int32_t>(m_cells.size()) && HasBus())
        m_bus->PostCells(m_allRight ? gcEventId::OpenFinishedRight : gcEventId::OpenFinishedWrong, &m_cells);
}

void gcCommand_Open::Undo() {
    // Cells are closed before the post, so listeners already see the undone board.
    for (gcElement* cell : m_cells)
        if (cell) cell->opened = false;
    if (HasBus()) m_bus->PostCells(gcEventId::OpenUndone, &m_cells);
}
