#pragma once
// The renderer's texture record. It can be made on any thread. A picture
// loaded from an image file keeps the file's bytes (a small fraction of the
// decoded size) and is decoded into RGBA8 pixels only when they are first
// needed: when the device uploads it the first time it is drawn, or when code
// reads or writes its pixels. So pictures of screens not shown yet cost no
// more than their files. The device uploads on the main thread the first
// time the texture is bound after a change and frees its own copy when the
// record is released. A device that keeps the pixels itself (the OpenGL one)
// drops the record's decoded copy after the upload, so a picture is held once,
// not twice. The file's bytes are kept until the first write: a dropped
// picture reads as the file's picture again; one that was written to reads
// as transparent black after the drop, and a later write starts from there.
// While the file is kept, the renderer may also free the device's copy of a
// picture no frame draws (after a screen hid) and mark it dirty: the next
// bind decodes the file and uploads it again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class KCTexture {
public:
    // Negative sizes count as 0. The pixels start transparent black.
    KCTexture(int w, int h)
        : width(w > 0 ? w : 0),
          height(h > 0 ? h : 0),
          pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u, 0) {}
    // Keeps an image file (PNG, BMP or TGA) whose header says w x h; it is
    // decoded when its pixels are first needed. name (its resource name or
    // path) is what a failed decode is reported by.
    KCTexture(int w, int h, std::vector<uint8_t>&& imageFile, std::string pictureName = std::string())
        : width(w > 0 ? w : 0), height(h > 0 ? h : 0), name(std::move(pictureName)), encoded(std::move(imageFile)) {}
    KCTexture(const KCTexture&) = delete;
    KCTexture& operator=(const KCTexture&) = delete;

    int width = 0;
    int height = 0;
    const std::string name;

    // The line on standard error for a picture that cannot be shown (name
    // empty: a picture without one). The renderer's ReportPicture says it
    // once per name.
    static void ReportUndrawable(const std::string& name, const std::string& reason);

    // Pixel access in the engine's colour form 0xAARRGGBB. Out-of-range
    // coordinates are ignored (and read as 0). Writes are seen by the device
    // at the next bind; do them before handing the texture to another thread.
    void SetPixel(int x, int y, uint32_t argb);
    uint32_t GetPixel(int x, int y) const;
    void Fill(uint32_t argb);

    // Rows top first, 4 bytes per pixel in the order red, green, blue, alpha
    // (decoded first when the record holds only the file).
    const std::vector<uint8_t>& Pixels() const {
        EnsurePixels();
        return pixels;
    }
    std::vector<uint8_t>& MutablePixels() {
        EnsurePixels();
        Written();
        return pixels;
    }
    void MarkDirty() { dirty.store(true, std::memory_order_release); }
    // Whether decoded pixels are held now: false before a loaded picture is
    // first needed and once the device took them (DropPixels).
    bool HasPixels() const { return !pixels.empty() || width == 0 || height == 0; }
    // Whether the image file is still kept (until the first write).
    bool HasEncodedImage() const { return !encoded.empty(); }

    // Device side, used by the device implementations only, on the main
    // thread (the only one that uploads or deletes).
    uint32_t deviceHandle = 0;             // e.g. the GL texture name; 0 = not uploaded
    // Set by the device at each upload: every texel's alpha is 255. Holds
    // for the device's copy, so only while the texture is not dirty.
    bool deviceOpaque = false;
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
    // Makes the pixels: decodes the kept file, else transparent black (also
    // when the file turns out damaged, which is reported by its name).
    void EnsurePixels() const;
    // A write: the kept file no longer describes the picture.
    void Written() {
        std::vector<uint8_t>().swap(encoded);
        MarkDirty();
    }

    // The decode itself, under pixelLock.
    void EnsurePixelsLocked() const;

    // Written by one thread at a time (the texture's owner, or the main
    // thread once handed over). A shared picture can be read (GetPixel) by
    // two threads at once, and the first read decodes it: the decode, those
    // reads and the drop after an upload take pixelLock.
    mutable std::mutex pixelLock;
    mutable std::vector<uint8_t> pixels;
    mutable std::vector<uint8_t> encoded;
    std::atomic<bool> dirty{true};
};
