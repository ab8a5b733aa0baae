// One move on a 30 x 30 board: the release of a whole-row selection of 30
// cells, the board update that reveals them (open_delay 0), their events
// and the clue updates. The selection before the release and the undo after
// it are not timed.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Hooks.h"
#include "engine/tasks/CommandHistory.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/LevelSettings.h"
#include "game/gameplay/Process.h"

namespace {

constexpr int kSize = 30;

const char* kNumbers =
    "<numbers>"
    "<numbersLeft font='clues' font_color='FFFFCC00' font_cross='FF808080' interval='14' shift_first='12 0'>"
    "<ANIMATION grid='4 1' frames='4' fps='20' loop='0'/></numbersLeft>"
    "<numbersUp font='clues' font_color='FFFFCC00' font_cross='FF808080' interval='14' shift_first='0 12'>"
    "<ANIMATION grid='4 1' frames='4' fps='20' loop='0'/></numbersUp>"
    "</numbers>";

// The process is built from the addresses of bus and settings, so both are declared before it. The
// file reader set in the constructor captures this, so a Board must stay where it was built.
struct Board {
    KCEventBus bus;
    gcLevelSettings settings;
    gcProcess process{&bus, &settings};
    pugi::xml_document numbers;
    pugi::xml_document level;

    Board() {
        settings.cellWidth = settings.cellHeight = 20;
        settings.columns = settings.rows = kSize;
        settings.cellsPerBlockX = settings.cellsPerBlockY = 5;
        settings.shiftBlockX = settings.shiftBlockY = -2;
        settings.positionX = settings.positionY = 400.0f;
        settings.Derive();
        settings.effects.SetFloat("open_delay", 0.0f);
        numbers.load_string(kNumbers);
        // The reader ignores the path it is asked for and answers with the root of kNumbers, so
        // the clue settings come from memory and not from disk.
        process.SetFileReader([this](const std::string&, const std::function<bool(const pugi::xml_node&)>& read) {
            return read(numbers.document_element());
        });
        pugi::xml_node elements = level.append_child("gElements");
        // Cells are appended row by row, so cell (c, r) has index r * 30 + c. Any five
        // neighbouring columns give each remainder once, so three in five cells get type 100: in
        // row 13, column 0 gives 39 % 5 = 4 and type 101, column 1 gives 46 % 5 = 1 and type 100.
        for (int r = 0; r < kSize; ++r)
            for (int c = 0; c < kSize; ++c)
                elements.append_child("e").append_attribute("type") = (c * 7 + r * 3) % 5 < 3 ? 100 : 101;
        process.Load(elements);
    }
};

void BM_BoardMoveOpensARow(benchmark::State& state) {
    Board board;
    g_EngineHooks.frameStep.store(1.0f / 60.0f);
    const int row = 13;
    for (auto _ : state) {
        state.PauseTiming();
        board.process.BeginSelectionAt(GEElement::Square, KEL::KS_POINT(0, row), false);
        board.process.ExtendSelection(GEElement::Square, KEL::KS_POINT(kSize - 1, row), false);
        state.ResumeTiming();

        board.process.OnPointerUp(GEElement::Square, false);
        board.process.Update();

        state.PauseTiming();
        // Index 13 * 30 + 29 = 419 is the last cell of the row. If it is still closed after one
        // update, the timed part did not cover the whole move.
        if (board.process.List(gcProcess::AllCells)[static_cast<std::size_t>(row * kSize + kSize - 1)]->opened == false)
            state.SkipWithError("the row did not open in one update");
        // Takes the move back so that the next pass starts from the same closed row.
        board.process.Undo();
        state.ResumeTiming();
    }
    // The step lives in a global hook, so it is put back to zero for whatever runs next in this
    // process.
    g_EngineHooks.frameStep.store(0.0f);
}
BENCHMARK(BM_BoardMoveOpensARow);

}  // namespace
