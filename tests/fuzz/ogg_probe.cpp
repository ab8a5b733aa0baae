// Fuzzes the Ogg header probe and the sound opener over in-memory images:
// page walking, lacing and the decoder's read, seek and tell callbacks must
// never step outside the image, whatever its pages claim. The input is
// accepted when its headers are whole and the sound opens.
#include <cstdint>
#include <vector>

#include "engine/platform/Sound.h"
#include "engine/platform/sound/OggProbe.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    // An exact copy, so that the sanitizer sees any read past its end.
    std::vector<unsigned char> image(data, data + size);
    const KCOggHeaders probe = ProbeOggHeaders(image.empty() ? nullptr : image.data(), image.size());
    if (probe != KCOggHeaders::Complete && probe != KCOggHeaders::Cut && probe != KCOggHeaders::NotVorbis)
        __builtin_trap();
    // No device: the sound opens (or is refused) without ever playing.
    static KCSoundSystem* system = new KCSoundSystem;
    KCSound* sound = system->CreateSound(image.data(), static_cast<int>(image.size()), 1, false);
    if (sound) system->DestroySound(sound);
    return probe == KCOggHeaders::Complete && sound;
}
