#pragma once
// gcProcess: the board of the level in play. It makes the cells from the
// level file and owns them, keeps the cell lists the rest of the gameplay
// reads, turns pointer input into a straight selection and the selection
// into open commands in its own history, runs the board's effect tasks,
// draws cells, selection and clue numbers, and executes the text commands
// addressed to "process".
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Values.h"
#include "engine/tasks/Task.h"
#include "game/gameplay/ClueNumbers.h"
#include "game/gameplay/ElementType.h"

class gcElement;
class gcBoardTaskFactory;
class KCCommandHistory;
class KCFontRegistry;
struct gcLevelSettings;

// Hands the first element of the gameplay file registered under the key to
// read and answers read's answer. The level in play supplies it (a missing
// file is a fatal loading error there).
using gcGameplayFileReader =
    std::function<bool(const std::string& key, const std::function<bool(const pugi::xml_node&)>& read)>;

class gcProcess : public KEL::gListener {
public:
    // The board's lists by number.
    enum ListId : int32_t {
        AllCells = 0,       // row-major; the board owns these cells
        FilledCells = 1,    // type 100, row-major
        OpenedFilled = 2,   // filled cells opened, in opening order
        Selection = 3,      // first element = anchor; else at most the hover cell
    };

    // The clue model joins the bus before the board, so it hears the cell
    // events first.
    explicit gcProcess(KCEventBus* bus, gcLevelSettings* settings = nullptr);
    ~gcProcess() override;
    gcProcess(const gcProcess&) = delete;
    gcProcess& operator=(const gcProcess&) = delete;

    void SetSettings(gcLevelSettings* settings) { m_settings = settings; }
    gcLevelSettings* Settings() const { return m_settings; }
    void SetFileReader(gcGameplayFileReader reader) { m_fileReader = std::move(reader); }
    void SetTaskFactory(gcBoardTaskFactory* factory) { m_taskFactory = factory; }
    KCEventBus* Bus() const { return m_bus; }

    // Builds the board from the level's "gElements" element with the
    // settings block already read. False (and the board left empty) when
    // the numbers file fails, the element is missing, its cell count is not
    // columns x rows, the cell size is 0 or no cell is filled.
    bool Load(const pugi::xml_node& elements);
    // Reads the numbers file's first element into the two panels.
    bool LoadNumbers(const pugi::xml_node& numbers);
    // Deletes every cell and command, empties the lists, the clues and the
    // task list.
    void Clear();
    void Update();
    void Render();
    void LoadResources(const KCFontRegistry* fonts);
    void ReleaseResources();

    // Pointer input (the pointer of the input state).
    bool BeginSelection(int32_t tool);
    void OnPointerMove(int32_t tool);
    bool OnPointerUp(int32_t tool, bool force);
    bool ResetSelection(bool quiet);
    // The same with an explicit canvas point.
    bool BeginSelectionAtPointer(int32_t tool, float x, float y);
    void OnPointerMoveTo(int32_t tool, float x, float y);
    // Scripted input by grid point.
    bool BeginSelectionAt(int32_t tool, const KEL::KS_POINT& point, bool force);
    bool ExtendSelection(int32_t tool, const KEL::KS_POINT& point, bool force);

    // The hint: one cell with the fill tool and no delay.
    bool OpenCellAt(const KEL::KS_POINT& point);
    // Undoes the newest complete move. Requested while a move's events are
    // being posted, it is carried out as soon as that posting has ended.
    bool Undo();

    gcElement* CellAt(const KEL::KS_POINT& point) const;
    // The cell whose rectangle holds the canvas point; null over a block
    // gap or outside the grid.
    gcElement* CellUnderPointer(float x, float y) const;
    // Unit step from a toward b along the axis of the larger distance (ties
    // horizontal); b is snapped onto that axis.
    static KEL::KS_POINT Direction(const KEL::KS_POINT& a, KEL::KS_POINT& b);
    std::vector<gcElement*> CellsAlong(const KEL::KS_POINT& from, const KEL::KS_POINT& to) const;
    float GetProgress() const;
    gcElement* PickHintCell() const;
    const std::vector<gcElement*>& List(int32_t id) const;
    int32_t Tool() const { return m_tool; }
    bool Selecting() const { return m_selecting; }
    int32_t Columns() const;
    int32_t Rows() const;

    void OnCommand(const std::deque<std::string>& parts);
    void SetAllBlocked(bool flag, const std::string& effectName);
    void SetBlocked(bool flag, const std::vector<KEL::KS_POINT>& points, const std::string& effectName);

    gcClueModel& Clues() { return m_clues; }
    gcNumbersPanel& RowNumbers() { return m_rowNumbers; }
    gcNumbersPanel& ColumnNumbers() { return m_columnNumbers; }
    KEL::KCBotList& Tasks() { return m_tasks; }
    KCCommandHistory& History() { return *m_history; }

    // Event handlers.
    void UnblockAll();
    void OnCellOpened(gcElement* cell);
    void OnOpenUndone(const std::vector<gcElement*>* cells);

private:
    bool CreateCells(const pugi::xml_node& elements);
    void MarkBonusCells();
    void RunEffect(const std::deque<std::string>& parts);
    void AddCellEffect(const std::vector<gcElement*>& cells, const std::string& effectName);
    void AddTask(KEL::KC_BASE* task);
    // Posting sections: cell reveals and undo post events whose handlers
    // may ask for an undo or clear the board.
    void BeginPosting() { ++m_posting; }
    void EndPosting();
    void DeleteRetired();
    void NewHistory();

    int32_t m_tool = GEElement::Square;
    // The clue model comes first: it registers and joins before the board.
    gcClueModel m_clues;
    std::array<std::vector<gcElement*>, 4> m_lists;
    gcNumbersPanel m_rowNumbers{1};
    gcNumbersPanel m_columnNumbers{0};
    std::unique_ptr<KCCommandHistory> m_history;
    gcLevelSettings* m_settings = nullptr;
    KEL::KCBotList m_tasks;
    bool m_selecting = false;

    KCEventBus* m_bus = nullptr;
    gcGameplayFileReader m_fileReader;

    // The level in play always gives the bus; a missing one is reported and
    // its events are skipped.
    bool HasBus() const;
    gcBoardTaskFactory* m_taskFactory = nullptr;
    int m_posting = 0;
    int m_pendingUndos = 0;
    // Cells and histories cleared while a posting ran; deleted when it ends.
    std::vector<gcElement*> m_retiredCells;
    std::vector<std::unique_ptr<KCCommandHistory>> m_retiredHistories;
};
