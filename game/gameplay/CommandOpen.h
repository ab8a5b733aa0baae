#pragma once
// gcCommand_Open: one move (or one hint). Opens its cells one after another
// with one tool, posts every cell's result and then the move's verdict on
// the event bus, and can be undone once all its cells are open.
#include <cstdint>
#include <vector>

#include "engine/tasks/CommandHistory.h"

class KCEventBus;
class gcElement;

class gcCommand_Open : public KICommandBase {
public:
    // The cells are copied; they stay the board's. Posts go to the bus; a
    // null one is a wiring fault, reported, and the posts are skipped.
    gcCommand_Open(float openDelay, const std::vector<gcElement*>& cells, int32_t tool, KCEventBus* bus);
    ~gcCommand_Open() override;

    // Schedules the reveals, the first in the next board update and each
    // next one open_delay seconds later. Cells that are open or pending are
    // dropped from the command. False when no cell was left.
    bool Execute() override;
    // Closes the cells again and posts 22.
    void Undo() override;
    bool IsComplete() override;

    // The cells' result callback.
    static void OnCellRevealed(gcCommand_Open* command, gcElement* cell, bool right);

    const std::vector<gcElement*>& Cells() const { return m_cells; }
    int32_t Tool() const { return m_tool; }
    float OpenDelay() const { return m_openDelay; }
    bool AllRight() const { return m_allRight; }
    int32_t OpenedCount() const { return m_openedCount; }

private:
    void Revealed(gcElement* cell, bool right);

    std::vector<gcElement*> m_cells;
    int32_t m_tool;
    float m_openDelay;
    bool m_allRight = true;
    int32_t m_openedCount = 0;
    KCEventBus* m_bus;

    // The level in play always gives the bus; a missing one is reported and
    // its events are skipped.
    bool HasBus() const;
};
