#pragma once
// Screenshots against kept reference pictures: a layout change shows, small
// rendering differences (llvmpipe's rounding, font hinting) pass.
#include <cstddef>
#include <cstdlib>
#include <string>

#include "engine/platform/render/Image.h"

namespace kcref {

// The share of pixels with a colour channel further than the tolerance from
// the reference; 1 when the two cannot be compared (missing, undecodable or
// of other sizes).
inline double DifferingShare(const std::string& shot, const std::string& reference, int tolerance) {
    KCImage a, b;
    if (!DecodeImageFile(shot, a) || !DecodeImageFile(reference, b) || a.width != b.width || a.height != b.height)
        return 1.0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        for (std::size_t c = 0; c < 3; ++c) {
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++differing;
                break;
            }
        }
    }
    return static_cast<double>(differing) / static_cast<double>(a.rgba.size() / 4);
}

// The kept picture of that name in tests/screens/reference/.
inline std::string ReferencePath(const std::string& name) {
    return std::string(VANTOR_SOURCE_DIR) + "/tests/screens/reference/" + name + ".png";
}

}  // namespace kcref
