/*
 * Reads a file whose content is either plain bytes or one LZO1X stream behind a short header, and
 * can write the packed form. Open ends in Attach, which settles the kind and the unpacked size, so
 * a caller can allocate Size() bytes before Read fills them. A file refused while opening goes
 * through Fail, which closes it and keeps the reason. A failed Read also keeps its reason but
 * leaves the file open.
 */
#include "engine/resources/PackedFile.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include <lzo/lzo1x.h>

// Before C++17, a static constexpr member whose address is used, as memcmp does here, needs this
// definition outside the class.
constexpr char KCPackedFile::kTag[6];

KCPackedFile::~KCPackedFile() { Close(); }

bool KCPackedFile::SizeAllowed(uint64_t packedBytes, uint64_t unpacked) {
    if (unpacked > kMaxSize) return false;
    // The smallest LZO1X stream (the end marker alone) is 3 bytes; a small
    // constant keeps tiny files of highly repetitive data acceptable.
    return unpacked <= packedBytes * kMaxRatio + 4096;
}

bool KCPackedFile::Fail(KCPackedFailure failure, int systemError) {
    // Callers pass errno as an argument, so it is read before fclose can change it.
    Close();
    m_failure = failure;
    m_errno = systemError;
    return false;
}

bool KCPackedFile::Open(const std::string& path) {
    // A second open is refused without touching the file already open or its recorded failure.
    if (m_file) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Fail(KCPackedFailure::CannotOpen, errno);
    return Attach(f);
}

bool KCPackedFile::Attach(std::FILE* stream) {
    if (!stream) return false;
    if (m_file) {
        // Ownership passed with the call, so the new stream is closed even though the one already
        // open stays in use.
        std::fclose(stream);
        return false;
    }
    m_file = stream;
    m_packed = false;
    m_size = 0;
    m_length = -1;
    m_failure = KCPackedFailure::None;
    m_errno = 0;
    // A folder opens for reading here but has no bytes to give.
    struct stat info;
    if (fstat(fileno(m_file), &info) != 0) return Fail(KCPackedFailure::CannotOpen, errno);
    if (S_ISDIR(info.st_mode)) return Fail(KCPackedFailure::CannotOpen, EISDIR);
    // No system call failed here, so there is no errno to hand on.
    if (!S_ISREG(info.st_mode)) return Fail(KCPackedFailure::CannotOpen, 0);
    // If this seek fails, m_length is still -1 and the next check catches it.
    if (std::fseek(m_file, 0, SEEK_END) == 0) m_length = std::ftell(m_file);
    if (m_length < 0 || std::fseek(m_file, 0, SEEK_SET) != 0) return Fail(KCPackedFailure::CannotOpen, errno);

    char tag[sizeof kTag];
    std::size_t got = std::fread(tag, 1, sizeof tag, m_file);
    if (got == sizeof tag && std::memcmp(tag, kTag, sizeof tag) == 0) {
        unsigned char sizeBytes[4];
        if (std::fread(sizeBytes, 1, 4, m_file) != 4) return Fail(KCPackedFailure::Damaged);
        uint32_t unpacked = uint32_t(sizeBytes[0]) | uint32_t(sizeBytes[1]) << 8 |
                            uint32_t(sizeBytes[2]) << 16 | uint32_t(sizeBytes[3]) << 24;
        if (unpacked > kMaxSize) return Fail(KCPackedFailure::TooLarge);
        if (!SizeAllowed(uint64_t(m_length) - kHeaderSize, unpacked)) return Fail(KCPackedFailure::Damaged);
        if (!m_lzoReady) {
            if (lzo_init() != LZO_E_OK) return Fail(KCPackedFailure::CannotOpen);
            m_lzoReady = true;
        }
        m_packed = true;
        m_size = unpacked;
        return true;
    }

    // Plain file: its content is all of its bytes.
    if (uint64_t(m_length) > kMaxSize) return Fail(KCPackedFailure::TooLarge);
    // The tag test has consumed up to six bytes, and Read does not seek before reading a plain
    // file.
    if (std::fseek(m_file, 0, SEEK_SET) != 0) return Fail(KCPackedFailure::CannotOpen, errno);
    m_size = uint32_t(m_length);
    return true;
}

long long KCPackedFile::Length() const { return m_file ? m_length : -1; }

bool KCPackedFile::Read(void* buffer) {
    if (!m_file || !buffer) return false;
    // A read the system refuses is not damage; a file that shrank since Open is.
    auto readAll = [this](void* to, std::size_t n) {
        // Cleared so that the errno stored below cannot be left over from an earlier call.
        errno = 0;
        if (std::fread(to, 1, n, m_file) == n) return true;
        m_failure = std::ferror(m_file) ? KCPackedFailure::CannotOpen : KCPackedFailure::Damaged;
        m_errno = std::ferror(m_file) ? errno : 0;
        return false;
    };
    if (!m_packed) return readAll(buffer, m_size);

    if (std::fseek(m_file, long(kHeaderSize), SEEK_SET) != 0) {
        m_failure = KCPackedFailure::CannotOpen;
        m_errno = errno;
        return false;
    }
    std::size_t packedBytes = std::size_t(m_length) - kHeaderSize;
    // Left uninitialised on purpose: it is filled by the read or discarded.
    std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[packedBytes ? packedBytes : 1]);
    if (!packed) {
        m_failure = KCPackedFailure::TooLarge;
        return false;
    }
    if (!readAll(packed.get(), packedBytes)) return false;
    // Goes in as the room in buffer and comes out as the bytes produced. The decompressor stops at
    // that limit, and a stream that yields fewer bytes is refused below.
    lzo_uint outLen = m_size;
    int rc = lzo1x_decompress_safe(packed.get(), packedBytes, static_cast<unsigned char*>(buffer), &outLen, nullptr);
    if (rc == LZO_E_OK && outLen == m_size) return true;
    m_failure = KCPackedFailure::Damaged;
    return false;
}

bool KCPackedFile::Close() {
    if (!m_file) return false;
    int rc = std::fclose(m_file);
    // Cleared even when fclose reports an error, since the stream is gone either way and the
    // destructor must not close it again.
    m_file = nullptr;
    return rc == 0;
}

bool KCPackedFile::Pack(const void* data, std::size_t size, std::vector<uint8_t>& out) {
    if (size > kMaxSize || (size && !data) || lzo_init() != LZO_E_OK) return false;
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // Room for data that grows when compressed: 1600 bytes reserve 10 + 1600 + 100 + 67 = 1777.
    // The resize at the end trims this to what was written.
    out.assign(kHeaderSize + size + size / 16 + 64 + 3, 0);
    std::memcpy(out.data(), kTag, sizeof kTag);
    // Lowest byte first, as Attach reads it: a size of 300 is stored as 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) out[6 + i] = uint8_t(uint32_t(size) >> (8 * i));
    lzo_uint packedLen = 0;
    static const unsigned char kNothing = 0;
    // Empty input may come with a null data pointer, so the compressor is given a valid address
    // instead.
    const unsigned char* src = size ? static_cast<const unsigned char*>(data) : &kNothing;
    if (lzo1x_1_compress(src, size, out.data() + kHeaderSize, &packedLen, work.data()) != LZO_E_OK) return false;
    out.resize(kHeaderSize + packedLen);
    return true;
}
