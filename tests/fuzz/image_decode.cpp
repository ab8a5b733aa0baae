// Fuzzes the image decoder (PNG, BMP, TGA; JPEG is refused): damaged or truncated files
// and headers that claim huge sizes must give an error, never a read past the
// input, and never an allocation out of proportion to the input; a decoded
// image always holds exactly width x height RGBA pixels. The input is
// accepted when it decodes.
#include <cstdint>
#include <cstddef>

#include "engine/platform/render/Image.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCImage image;
    std::string error;
    const bool decoded = DecodeImage(data, size, image, &error);
    if (decoded) {
        if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
            image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4u)
            __builtin_trap();
    } else if (error.empty() || !image.rgba.empty()) {
        __builtin_trap();
    }
    return decoded;
}
