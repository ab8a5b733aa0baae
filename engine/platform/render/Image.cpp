#include "engine/platform/render/Image.h"

#include <cstdio>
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
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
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

bool DecodeImage(const void* bytes, std::size_t size, KCImage& out, std::string* error) {
    out = KCImage();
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
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return fail("image size out of range");
    stbi_uc* pixels =
        stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), static_cast<int>(size), &w, &h, &channels, 4);
    if (!pixels) return fail("image data is damaged");
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    stbi_image_free(pixels);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<std::size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) {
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
