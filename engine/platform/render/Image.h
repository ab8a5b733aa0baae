#pragma once
// Image decoding and PNG writing for the renderer (stb_image and
// stb_image_write stay inside engine/platform). Images are always RGBA8,
// rows top first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KCImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Largest width or height accepted, so that a bad header cannot ask for
// gigabytes.
constexpr int kMaxImageSide = 16384;

// Checks what can be checked without decoding: the header (a PNG, BMP or TGA
// of a size in range), a file long enough for its pixels, a PNG's chunk
// layout. True with the size when DecodeImage may succeed; false and why.
bool ProbeImage(const void* bytes, std::size_t size, int& width, int& height, std::string* error = nullptr);
// Decodes a PNG, BMP or TGA image held in memory. False (and out left
// empty) when the bytes are not a readable image; error then says why.
bool DecodeImage(const void* bytes, std::size_t size, KCImage& out, std::string* error = nullptr);
// Reads the whole file and decodes it.
bool DecodeImageFile(const std::string& path, KCImage& out, std::string* error = nullptr);
// Reads a whole regular file into memory; false when it cannot be read, is
// not a regular file or is larger than 2 GiB - 1 (what the decoder takes).
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);
// Writes RGBA8 pixels (rows top first) as a PNG, through a temporary file in
// the same folder renamed over the target.
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba);
