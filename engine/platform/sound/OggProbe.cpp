#include "engine/platform/sound/OggProbe.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The fixed part of an Ogg page header; the segment table follows it.
constexpr std::size_t kPageHeader = 27;

uint32_t ReadLe32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The first packet of a Vorbis stream: type 1, then the codec name.
bool IsVorbisIdentification(const std::vector<unsigned char>& packet) {
    return packet.size() >= 7 && packet[0] == 1 && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

}  // namespace

// Walks the pages of the first logical stream and joins their segments into
// packets (a lacing value below 255 ends one), until three packets are whole
// or the image ends. Checksums are not needed to tell a cut from a mismatch.
KCOggHeaders ProbeOggHeaders(const unsigned char* data, std::size_t length) {
    if (!data || length < 4 || std::memcmp(data, "OggS", 4) != 0) return KCOggHeaders::NotVorbis;
    std::size_t at = 0;
    bool haveSerial = false;
    uint32_t serial = 0;
    int packets = 0;
    std::vector<unsigned char> packet;
    while (packets < 3) {
        if (length - at < kPageHeader) return KCOggHeaders::Cut;
        const unsigned char* page = data + at;
        if (std::memcmp(page, "OggS", 4) != 0) return KCOggHeaders::NotVorbis;
        const std::size_t segments = page[26];
        if (length - at - kPageHeader < segments) return KCOggHeaders::Cut;
        const unsigned char* lacing = page + kPageHeader;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += lacing[i];
        const std::size_t headerBytes = kPageHeader + segments;
        const uint32_t pageSerial = ReadLe32(page + 14);
        if (!haveSerial) {
            serial = pageSerial;
            haveSerial = true;
        }
        // Whatever of the body the image holds still counts towards packets.
        const std::size_t present = length - at - headerBytes < body ? length - at - headerBytes : body;
        if (pageSerial == serial) {
            const unsigned char* bytes = page + headerBytes;
            std::size_t used = 0;
            for (std::size_t i = 0; i < segments && packets < 3; ++i) {
                const std::size_t take = lacing[i];
                if (used + take > present) return KCOggHeaders::Cut;
                packet.insert(packet.end(), bytes + used, bytes + used + take);
                used += take;
                if (take < 255) {
                    if (packets == 0 && !IsVorbisIdentification(packet)) return KCOggHeaders::NotVorbis;
                    ++packets;
                    packet.clear();
                }
            }
        }
        if (packets >= 3) break;
        if (present < body) return KCOggHeaders::Cut;
        at += headerBytes + body;
        if (at >= length) return KCOggHeaders::Cut;
    }
    return KCOggHeaders::Complete;
}
