#pragma once
// The game's event ids on the event bus, with the payload each one carries.
// Every handler registered for an id takes exactly that id's payload, or the
// bus skips it:
//   none            void Handler()                                  KCEventBus::Post
//   text            void Handler(std::string)                       KCEventBus::PostString
//   key, property   void Handler(std::string, KCProperty*)          KCEventBus::PostPropertyChanged
//   trophy          void Handler(G_TROPHY*)                         KCEventBus::PostTrophy
//   cell            void Handler(gcElement*)                        KCEventBus::PostCell
//   cell and tool   void Handler(gcElement*, GEElement::Type)       KCEventBus::PostCellTool
//   cell list       void Handler(const std::vector<gcElement*>*)    KCEventBus::PostCells
// Immediate posts reach listeners in the order they joined the bus; within
// the level in play the clue numbers hear a cell event before the board, the
// board before the board frame, the board frame before the controls.
#include <cstdint>

namespace gcEventId {
enum Id : int32_t {
    TrophyEarned = -1,          // trophy, at once
    SoundsVolumeChanged = 0,    // none, at once
    MusicVolumeChanged = 1,     // none, at once
    DisplayModeChanged = 2,     // none, at once
    CursorModeChanged = 3,      // none, at once
    LevelStarted = 4,           // none, at once
    LevelEnded = 5,             // none, at once
    FinishShown = 6,            // none, at once
    PauseRequested = 7,         // none, deferred
    ResumeRequested = 8,        // none, deferred
    BoardEntered = 9,           // none, at once
    BoardLeft = 10,             // none, at once
    BuyRequested = 11,          // text (item name), at once
    SelectionBeginning = 12,    // cell and tool, before the anchor is selected
    SelectionBegun = 13,        // cell and tool, after
    SelectionEndLeaving = 14,   // cell and tool (new end), before the change
    SelectionEndEntered = 15,   // cell and tool (new end), after
    SelectionCancelled = 16,    // none, before a player's reset empties the selection
    SelectionCleared = 17,      // none, after
    CellOpenedRight = 18,       // cell
    CellOpenedWrong = 19,       // cell
    OpenFinishedRight = 20,     // cell list
    OpenFinishedWrong = 21,     // cell list
    OpenUndone = 22,            // cell list
    HintLaunched = 23,          // none, at once
    HintApplied = 24,           // none, deferred
    ShopOpening = 25,           // none, at once
    ShopOpened = 26,            // none, deferred
    ShopClosed = 27,            // none, deferred
    PlayerPropertyChanged = 28, // key and property, at once
};
}  // namespace gcEventId
