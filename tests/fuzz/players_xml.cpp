// Reads the bytes as a players file, writes the profiles back and reads the
// written form again: the second read must write the same bytes, so nothing
// a player has is lost or changed by a save. The bytes are also read as a
// profile's byte-stream form, which must stop at their end.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "game/app/GamePlayer.h"
#include "game/app/PlayerManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lives are caught up against the clock on selection: keep it still.
    static gcManualWallClock clock(1767261600LL);
    SetWallClock(&clock);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    KCPlayerManager first;
    if (first.ReadDocument(bytes)) {
        const std::string written = first.Serialise();
        KCPlayerManager second;
        if (!second.ReadDocument(written)) std::abort();
        if (second.players.size() != first.players.size()) std::abort();
        if (second.Serialise() != written) std::abort();
    }

    std::istringstream stream(bytes);
    gcPlayer player;
    player.ReadBinary(stream);
    return 0;
}
