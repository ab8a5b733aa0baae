/*
 * Turns a texture record's kept image file into RGBA8 pixels on first need. Two buffers describe
 * the picture, the file bytes and the decoded pixels, and EnsurePixelsLocked makes the second from
 * the first, or transparent black when that fails. A write drops the file bytes and marks the
 * record dirty, so the pixels become the picture until the device has taken them and DropPixels
 * frees them.
 */
#include "engine/platform/render/Texture.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/Image.h"

void KCTexture::ReportUndrawable(const std::string& name, const std::string& reason) {
    if (name.empty())
        ErrorLine("picture: %s; it is drawn transparent", reason.c_str());
    else
        ErrorLine("picture \"%s\": %s; it is drawn transparent", EscapedForLine(name).c_str(), reason.c_str());
}

void KCTexture::EnsurePixels() const {
    std::lock_guard<std::mutex> lock(pixelLock);
    EnsurePixelsLocked();
}

void KCTexture::EnsurePixelsLocked() const {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u;
    // Comparing sizes also covers a picture with no area: its size is 0, so it returns here
    // without decoding.
    if (pixels.size() == size) return;
    if (!encoded.empty()) {
        KCImage image;
        std::string error;
        // The decoded size must match the header's width and height, because pixel offsets are
        // computed from those.
        if (DecodeImage(encoded.data(), encoded.size(), image, &error) && image.rgba.size() == size) {
            pixels = std::move(image.rgba);
            return;
        }
        // The header read well when the file was loaded; the data did not.
        // The file goes, so this record never decodes it again.
        if (error.empty()) error = "its size changed";
        if (g_pRender)
            g_pRender->ReportPicture(name, error);
        else
            ReportUndrawable(name, error);
        // The swap releases the memory, where clear() would keep the capacity.
        std::vector<uint8_t>().swap(encoded);
    }
    pixels.assign(size, 0);
}

void KCTexture::DropPixels() {
    // Dirty means a write the device has not taken, so the upload must call TakeDirty first or
    // nothing is freed.
    if (IsDirty()) return;
    std::lock_guard<std::mutex> lock(pixelLock);
    std::vector<uint8_t>().swap(pixels);
}

void KCTexture::SetPixel(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    EnsurePixels();
    // In a picture 10 wide, x 3 and y 2 give (2 * 10 + 3) * 4, byte 92.
    uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
    p[0] = static_cast<uint8_t>(argb >> 16);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb);
    p[3] = static_cast<uint8_t>(argb >> 24);
    Written();
}

uint32_t KCTexture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    std::lock_guard<std::mutex> lock(pixelLock);
    if (!HasPixels()) {
        if (encoded.empty()) return 0;  // dropped after a write: nothing to read back
        // The lock is already held and std::mutex is not recursive, so EnsurePixels cannot be
        // called here.
        EnsurePixelsLocked();
    }
    const uint8_t* p =
        pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4u;
    return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
           (static_cast<uint32_t>(p[1]) << 8) | p[2];
}

void KCTexture::Fill(uint32_t argb) {
    const uint8_t rgba[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    std::vector<uint8_t>().swap(encoded);  // every pixel is written: nothing to decode
    EnsurePixels();
    for (std::size_t i = 0; i + 4 <= pixels.size(); i += 4) std::memcpy(pixels.data() + i, rgba, 4);
    Written();
}
