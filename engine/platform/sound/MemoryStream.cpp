/*
 * Serves stdio-like reads, seeks and position queries from a block of memory, all three sharing
 * the position in the KCMemoryStream passed as the stream pointer.
 */
#include "engine/platform/sound/MemoryStream.h"

#include <cstring>

std::size_t MemoryStreamRead(void* buffer, std::size_t size, std::size_t count, void* stream) {
    auto* s = static_cast<KCMemoryStream*>(stream);
    if (!s || !buffer || size == 0 || count == 0 || !s->data) return 0;
    const std::int64_t left = s->length - s->position;
    if (left <= 0) return 0;
    // Dividing instead of multiplying size by count avoids an overflow. With 10 bytes left and
    // size 4, whole is 2, so a count of 5 copies 8 bytes and answers 2.
    const std::size_t whole = static_cast<std::size_t>(left) / size;
    const std::size_t items = count < whole ? count : whole;
    const std::size_t bytes = items * size;
    std::memcpy(buffer, s->data + s->position, bytes);
    s->position += static_cast<std::int64_t>(bytes);
    return items;
}

int MemoryStreamSeek(void* stream, std::int64_t offset, int whence) {
    auto* s = static_cast<KCMemoryStream*>(stream);
    if (!s) return -1;
    std::int64_t base = 0;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = s->position; break;
    case 2: base = s->length; break;
    default: return -1;
    }
    // Both terms are within [0, length] or an int64 offset; guard the sum.
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    const std::int64_t target = base + offset;
    // A target equal to length is accepted, and the next read there answers 0.
    if (target < 0 || target > s->length) return -1;
    s->position = target;
    return 0;
}

long MemoryStreamTell(void* stream) {
    auto* s = static_cast<KCMemoryStream*>(stream);
    return s ? static_cast<long>(s->position) : -1;
}
