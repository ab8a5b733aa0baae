#include "engine/platform/render/Image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>

// The stb implementations live in this one file; their own code is not held
// to our warning flags.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
// No JPEG: the system's stb_image (2.27) reads outside its tables on damaged
// JPEG Huffman data (found by fuzzing), and the game's images are PNGs.
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

uint32_t Le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// The fewest bytes a file of this header can hold its w x h pixels in. The
// BMP and TGA decoders read past the end of a short file as zeros and report
// success, so without this a truncated file loads as a partly black image and
// a header of a few bytes can ask for gigabytes. PNG gets the best ratio
// deflate allows (1032:1); RLE TGA packets are walked. 0 when the header is
// not one of these (the decoder judges).
uint64_t LeastFileSize(const uint8_t* b, std::size_t size, uint64_t w, uint64_t h) {
    // A file shorter than its format's header is truncated: the decoders read
    // the missing header bytes as zeros (a 17-byte TGA asked for a gigabyte).
    if (size >= 4 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
        if (size < 26) return 26;
        static const uint64_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        const uint64_t depth = b[24], channels = b[25] < 7 ? kChannels[b[25]] : 0;
        const uint64_t raw = h * (1 + (w * channels * depth + 7) / 8);
        return raw / 1032;
    }
    if (size >= 2 && b[0] == 'B' && b[1] == 'M') {
        if (size < 30) return 30;
        const uint32_t headerSize = Le32(b + 14);
        const uint64_t bpp = headerSize == 12 ? Le16(b + 24) : Le16(b + 28);
        const uint64_t pixelStart = std::max<uint64_t>(Le32(b + 10), 14);
        const uint64_t stride = (w * bpp + 31) / 32 * 4;
        return pixelStart + stride * (h - 1) + (w * bpp + 7) / 8;  // the last row may lack its padding
    }
    if (size < 18) return 18;
    {  // what is left of the enabled formats is TGA
        const uint32_t type = b[2];
        const uint64_t pixelBytes = (b[16] + 7u) / 8u;
        const uint64_t colorMap = b[1] == 1 ? Le16(b + 5) * ((b[7] + 7u) / 8u) : 0;
        uint64_t pos = 18 + b[0] + colorMap;
        if (type >= 1 && type <= 3) return pos + w * h * pixelBytes;
        if (type >= 9 && type <= 11) {
            // Every packet takes at least one byte, so this ends within the file.
            for (uint64_t pixels = 0; pixels < w * h;) {
                if (pos >= size) return pos + 1;
                const uint8_t packet = b[pos++];
                const uint64_t count = (packet & 0x7Fu) + 1u;
                pos += (packet & 0x80u) ? pixelBytes : count * pixelBytes;
                pixels += count;
            }
            return pos;
        }
    }
    return 0;
}

uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// What is wrong with the chunk layout of a PNG, or null (also for other
// formats). The PNG decoder grows its data buffer to the length a chunk
// claims before it reads the chunk, so a damaged length in a file of a few
// hundred bytes would allocate gigabytes; and it copies an empty data chunk
// into a buffer it has not made yet (a null pointer). Neither file decodes.
const char* PngChunkProblem(const uint8_t* b, std::size_t size) {
    if (size < 8 || b[0] != 0x89 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G') return nullptr;
    std::size_t pos = 8;
    bool haveData = false;
    while (pos < size) {
        if (size - pos < 12) return "image data is truncated";  // a chunk cut short
        const uint32_t length = Be32(b + pos);
        if (length > size - pos - 12) return "image data is truncated";
        const uint8_t* type = b + pos + 4;
        if (type[0] == 'I' && type[1] == 'E' && type[2] == 'N' && type[3] == 'D') return nullptr;
        if (type[0] == 'I' && type[1] == 'D' && type[2] == 'A' && type[3] == 'T') {
            if (length == 0 && !haveData) return "image data is damaged";
            haveData = haveData || length > 0;
        }
        pos += 12 + static_cast<std::size_t>(length);
    }
    return nullptr;  // no end chunk: the decoder reports it
}

}  // namespace

bool ProbeImage(const void* bytes, std::size_t size, int& width, int& height, std::string* error) {
    width = height = 0;
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (!bytes || size == 0) return fail("no image data");
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("image data too large");
    int w = 0, h = 0, channels = 0;
    // Checking the header first keeps huge images from being allocated.
    if (!stbi_info_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &channels))
        return fail("not a readable image");
    // A BMP stored top row first reports a negative height.
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    if (size >= 2 && b[0] == 'B' && b[1] == 'M' && h < 0 && h >= -kMaxImageSide) h = -h;
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return fail("image size out of range");
    if (size < LeastFileSize(b, size, static_cast<uint64_t>(w), static_cast<uint64_t>(h)))
        return fail("image data is truncated");
    if (const char* problem = PngChunkProblem(b, size)) return fail(problem);
    width = w;
    height = h;
    return true;
}

bool DecodeImage(const void* bytes, std::size_t size, KCImage& out, std::string* error) {
    out = KCImage();
    int w = 0, h = 0, channels = 0;
    if (!ProbeImage(bytes, size, w, h, error)) return false;
    stbi_uc* pixels =
        stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) {
        // The decoder's reason is kept per thread.
        const char* why = stbi_failure_reason();
        if (error) *error = std::string("image data is damaged") + (why ? std::string(" (") + why + ")" : "");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    stbi_image_free(pixels);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Only regular files: a folder opens as a stream whose end lies at an
    // absurd offset, and reading its "size" threw bad_alloc.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec || length > static_cast<std::uintmax_t>(std::numeric_limits<int>::max())) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.resize(static_cast<std::size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length))) {
        bytes.clear();
        return false;
    }
    return true;
}

bool DecodeImageFile(const std::string& path, KCImage& out, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        out = KCImage();
        if (error) *error = "cannot read " + path;
        return false;
    }
    return DecodeImage(bytes.data(), bytes.size(), out, error);
}

namespace {
void AppendBytes(void* context, void* data, int size) {
    auto* buffer = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    buffer->insert(buffer->end(), p, p + size);
}
}  // namespace

bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba) {
    if (!rgba || width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    std::vector<uint8_t> png;
    if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 4, rgba, width * 4)) return false;
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
