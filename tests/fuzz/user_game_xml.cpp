// Reads the bytes as the user's own "game.xml" over the shipped settings,
// as the start does: "fullscreen" is the only setting that may change, and
// only to "1" or "0". What was read is saved as the game saves it and read
// back over the shipped settings again: the second save must be the first
// byte for byte. The input is accepted when it reads as a settings file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/app/Application.h"
#include "tests/fuzz/ShippedGame.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// Every setting of the shipped file is there with its text, but for
// "fullscreen", which is a switch; no other setting is added.
bool OnlySwitchTaken(const KCPropertyMap& read, const KCPropertyMap& shipped) {
    if (read.size() != shipped.size() + (read.Has("fullscreen") && !shipped.Has("fullscreen") ? 1 : 0)) return false;
    for (const auto& [key, value] : read.GetEntries()) {
        if (key == "fullscreen") {
            if (value.text != "1" && value.text != "0") return false;
            continue;
        }
        const KCProperty* was = shipped.Find(key);
        if (!was || was->text != value.text) return false;
    }
    return true;
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    const KCPropertyMap& shipped = fuzzdata::Shipped().app.gameSettings;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    KCPropertyMap first = shipped;
    const bool read = gcApplication::ReadUserSettings(bytes, first, "game.xml");
    if (!read && gcApplication::SerialiseUserSettings(first) != gcApplication::SerialiseUserSettings(shipped))
        std::abort();  // bytes that do not parse change nothing
    if (!OnlySwitchTaken(first, shipped)) std::abort();

    const std::string written = gcApplication::SerialiseUserSettings(first);
    KCPropertyMap second = shipped;
    if (!gcApplication::ReadUserSettings(written, second, "game.xml")) std::abort();
    if (gcApplication::SerialiseUserSettings(second) != written) std::abort();
    return read;
}
