#include "engine/platform/render/Texture.h"

#include <cstddef>
#include <cstring>

void KCTexture::EnsurePixels() {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    if (pixels.size() != size) pixels.assign(size, 0);
}

void KCTexture::DropPixels() {
    if (IsDirty()) return;
    std::vector<uint8_t>().swap(pixels);
}

void KCTexture::SetPixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    EnsurePixels();
    uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
    p[0] = static_cast<uint8_t>(argb >> 16);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb);
    p[3] = static_cast<uint8_t>(argb >> 24);
    MarkDirty();
}

uint32_t KCTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || !HasPixels()) return 0;
    const uint8_t* p =
        pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
    return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
           (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

void KCTexture::Fill(uint32_t argb) {
    const uint8_t rgba[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    EnsurePixels();
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::memcpy(pixels.data() + i, rgba, 4);
    MarkDirty();
}
