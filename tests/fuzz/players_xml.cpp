// Reads the bytes as a players file, as the game does: every profile held
// to the ranges of the shipped player template and shop. The profiles are
// written back and the written form read again: the second read must write
// the same bytes, so nothing a player has is lost or changed by a save. The
// bytes are also read as a profile's byte-stream form, which must stop at
// their end. The input is accepted when it reads as a players file or as a
// whole profile in that form.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/app/GamePlayer.h"
#include "game/app/PlayerManager.h"
#include "tests/fuzz/ShippedGame.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// A manager that holds what it reads to the shipped data, as the game's does.
void HoldToShipped(KCPlayerManager& manager) {
    const fuzzdata::ShippedGame& shipped = fuzzdata::Shipped();
    manager.profileTemplate = &shipped.profileTemplate;
    manager.largestSold = shipped.largestSold;
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    // Lives are caught up against the clock on selection: keep it still.
    static gcManualWallClock clock(1767261600LL);
    SetWallClock(&clock);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KCPlayerManager first;
    HoldToShipped(first);
    const bool read = first.ReadDocument(bytes);
    if (read) {
        const std::string written = first.Serialise();
        KCPlayerManager second;
        HoldToShipped(second);
        if (!second.ReadDocument(written)) std::abort();
        if (second.players.size() != first.players.size()) std::abort();
        if (second.Serialise() != written) std::abort();
    }

    std::istringstream stream(bytes);
    gcPlayer player;
    player.ReadBinary(stream);
    return read || !stream.fail();
}
