#include "engine/resources/PackedFile.h"

#include <cstring>
#include <memory>

#include <lzo/lzo1x.h>

constexpr char KCPackedFile::kTag[6];

KCPackedFile::~KCPackedFile() { Close(); }

bool KCPackedFile::SizeAllowed(uint64_t packedBytes, uint64_t unpacked) {
    if (unpacked > kMaxSize) return false;
    // The smallest LZO1X stream (the end marker alone) is 3 bytes; a small
    // constant keeps tiny files of highly repetitive data acceptable.
    return unpacked <= packedBytes * kMaxRatio + 4096;
}

bool KCPackedFile::Open(const std::string& path) {
    if (m_file) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    return Attach(f);
}

bool KCPackedFile::Attach(std::FILE* stream) {
    if (!stream) return false;
    if (m_file) {
        std::fclose(stream);
        return false;
    }
    m_file = stream;
    m_packed = false;
    m_size = 0;
    m_length = -1;
    if (std::fseek(m_file, 0, SEEK_END) == 0) m_length = std::ftell(m_file);
    if (m_length < 0 || std::fseek(m_file, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }

    char tag[sizeof kTag];
    std::size_t got = std::fread(tag, 1, sizeof tag, m_file);
    if (got == sizeof tag && std::memcmp(tag, kTag, sizeof tag) == 0) {
        unsigned char sizeBytes[4];
        if (std::fread(sizeBytes, 1, 4, m_file) != 4) {
            Close();
            return false;
        }
        uint32_t unpacked = uint32_t(sizeBytes[0]) | uint32_t(sizeBytes[1]) << 8 |
                            uint32_t(sizeBytes[2]) << 16 | uint32_t(sizeBytes[3]) << 24;
        if (!SizeAllowed(uint64_t(m_length) - kHeaderSize, unpacked)) {
            Close();
            return false;
        }
        if (!m_lzoReady) {
            if (lzo_init() != LZO_E_OK) {
                Close();
                return false;
            }
            m_lzoReady = true;
        }
        m_packed = true;
        m_size = unpacked;
        return true;
    }

    // Plain file: its content is all of its bytes.
    if (uint64_t(m_length) > kMaxSize || std::fseek(m_file, 0, SEEK_SET) != 0) {
        Close();
        return false;
    }
    m_size = uint32_t(m_length);
    return true;
}

long long KCPackedFile::Length() const { return m_file ? m_length : -1; }

bool KCPackedFile::Read(void* buffer) {
    if (!m_file || !buffer) return false;
    if (!m_packed) return std::fread(buffer, 1, m_size, m_file) == m_size;

    if (std::fseek(m_file, long(kHeaderSize), SEEK_SET) != 0) return false;
    std::size_t packedBytes = std::size_t(m_length) - kHeaderSize;
    // Left uninitialised on purpose: it is filled by the read or discarded.
    std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[packedBytes ? packedBytes : 1]);
    if (!packed) return false;
    if (std::fread(packed.get(), 1, packedBytes, m_file) != packedBytes) return false;
    lzo_uint outLen = m_size;
    int rc = lzo1x_decompress_safe(packed.get(), packedBytes, static_cast<unsigned char*>(buffer), &outLen, nullptr);
    return rc == LZO_E_OK && outLen == m_size;
}

bool KCPackedFile::Close() {
    if (!m_file) return false;
    int rc = std::fclose(m_file);
    m_file = nullptr;
    return rc == 0;
}

bool KCPackedFile::Pack(const void* data, std::size_t size, std::vector<uint8_t>& out) {
    if (size > kMaxSize || (size && !data) || lzo_init() != LZO_E_OK) return false;
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    out.assign(kHeaderSize + size + size / 16 + 64 + 3, 0);
    std::memcpy(out.data(), kTag, sizeof kTag);
    for (int i = 0; i < 4; ++i) out[6 + i] = uint8_t(uint32_t(size) >> (8 * i));
    lzo_uint packedLen = 0;
    static const unsigned char kNothing = 0;
    const unsigned char* src = size ? static_cast<const unsigned char*>(data) : &kNothing;
    if (lzo1x_1_compress(src, size, out.data() + kHeaderSize, &packedLen, work.data()) != LZO_E_OK) return false;
    out.resize(kHeaderSize + packedLen);
    return true;
}
