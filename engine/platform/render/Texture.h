#pragma once
// The renderer's texture record. It can be made on any thread: the image is
// decoded at once into RGBA8 pixels that the record keeps; the device uploads
// them on the main thread the first time the texture is bound after a change
// and frees its own copy when the record is released. A device that keeps
// the pixels itself (the OpenGL one) drops the record's copy after the
// upload, so a picture is held once, not twice; the record then reads as
// transparent black and a later write starts from transparent black.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class KCTexture {
public:
    // Negative sizes count as 0. The pixels start transparent black.
    KCTexture(int w, int h)
        : width(w > 0 ? w : 0),
          height(h > 0 ? h : 0),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0) {}
    // Takes decoded pixels (width * height * 4 bytes, else transparent black).
    KCTexture(int w, int h, std::vector<uint8_t>&& rgba) : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(std::move(rgba)) {
        EnsurePixels();
    }
    KCTexture(const KCTexture&) = delete;
    KCTexture& operator=(const KCTexture&) = delete;

    int width = 0;
    int height = 0;

    // Pixel access in the engine's colour form 0xAARRGGBB. Out-of-range
    // coordinates are ignored (and read as 0). Writes are seen by the device
    // at the next bind; do them before handing the texture to another thread.
    void SetPixel(int x, int y, uint32_t argb);
    uint32_t GetPixel(int x, int y) const;
    void Fill(uint32_t argb);

    // Rows top first, 4 bytes per pixel in the order red, green, blue, alpha.
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    std::vector<uint8_t>& MutablePixels() {
        EnsurePixels();
        MarkDirty();
        return pixels;
    }
    void MarkDirty() { dirty.store(true, std::memory_order_release); }
    // False once the device took the pixels (DropPixels).
    bool HasPixels() const { return !pixels.empty() || width == 0 || height == 0; }

    // Device side, used by the device implementations only, on the main
    // thread (the only one that uploads or deletes).
    uint32_t deviceHandle = 0;             // e.g. the GL texture name; 0 = not uploaded
    bool TakeDirty() { return dirty.exchange(false, std::memory_order_acq_rel); }
    bool IsDirty() const { return dirty.load(std::memory_order_acquire); }
    // The pixels to upload (transparent black after DropPixels).
    const std::vector<uint8_t>& PixelsForUpload() {
        EnsurePixels();
        return pixels;
    }
    // After an upload: frees the CPU copy unless a write came in meanwhile.
    void DropPixels();

private:
    // Gives the pixels back after DropPixels, transparent black.
    void EnsurePixels();

    std::vector<uint8_t> pixels;
    std::atomic<bool> dirty{true};
};
