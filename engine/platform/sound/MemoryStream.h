#pragma once
// The read, seek and tell callbacks through which the Vorbis decoder reads an
// Ogg image held in memory. They follow the stdio conventions the decoder
// expects and never step outside the image.
#include <cstddef>
#include <cstdint>

struct KCMemoryStream {
    const unsigned char* data = nullptr;
    std::int64_t length = 0;
    std::int64_t position = 0;
};

// Copies up to size x count bytes (whole items only) from the position on
// and advances it; answers the number of items copied (bytes when size is 1).
std::size_t MemoryStreamRead(void* buffer, std::size_t size, std::size_t count, void* stream);
// whence 0: from the start, 1: from the position, 2: from the end (offset 0
// or negative counts back). 0 ok; -1 for another whence or a target outside
// [0, length], which leaves the position as it was.
int MemoryStreamSeek(void* stream, std::int64_t offset, int whence);
// The position.
long MemoryStreamTell(void* stream);
