#pragma once
// Reader of the packed-file format: a file that begins with the tag "kellzo"
// holds a 4-byte little-endian unpacked size followed by one LZO1X stream;
// any other file is read as it is.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Why Open or Read last failed, for messages that tell the user what to fix.
enum class KCPackedFailure {
    None,
    CannotOpen,  // the system refused (SystemError() holds its errno), or not a regular file
    Damaged,     // a packed header cut short, a size no stream could hold, or bad data
    TooLarge,    // beyond kMaxSize
};

class KCPackedFile {
public:
    // Sizes read from a file are checked against these before anything is
    // allocated: no resource is larger than the cap, and LZO1X cannot unpack
    // a stream to more than a bounded multiple of its length.
    static constexpr uint32_t kMaxSize = 256u << 20;
    static constexpr uint32_t kMaxRatio = 1024;
    static constexpr std::size_t kHeaderSize = 10;
    static constexpr char kTag[6] = {'k', 'e', 'l', 'l', 'z', 'o'};

    KCPackedFile() = default;
    ~KCPackedFile();
    KCPackedFile(const KCPackedFile&) = delete;
    KCPackedFile& operator=(const KCPackedFile&) = delete;

    // Opens the path for reading and reads the header. False when a file is
    // already open, the path cannot be opened or is not a regular file, the
    // header is short, or the announced size is beyond the limits; Failure()
    // then says which.
    bool Open(const std::string& path);
    // The same on a stream that is already open; the reader takes it over
    // (and closes it also when the answer is false).
    bool Attach(std::FILE* stream);
    // The file's length in bytes; the read position is kept. -1 when closed.
    long long Length() const;
    // Reads the content into buffer, which holds at least Size() bytes.
    // Packed data must unpack without error to exactly Size() bytes; nothing
    // is ever written beyond Size() bytes.
    bool Read(void* buffer);
    bool Close();

    bool IsOpen() const { return m_file != nullptr; }
    // The unpacked size of a packed file, the length of a plain one.
    uint32_t Size() const { return m_size; }
    bool IsPacked() const { return m_packed; }
    KCPackedFailure Failure() const { return m_failure; }
    // The errno of a CannotOpen failure (or of a read that failed), else 0.
    int SystemError() const { return m_errno; }

    // True when a packed stream of packedBytes may announce unpacked bytes.
    static bool SizeAllowed(uint64_t packedBytes, uint64_t unpacked);
    // Writes data in the packed format (header and LZO1X-1 stream) into out.
    static bool Pack(const void* data, std::size_t size, std::vector<uint8_t>& out);

private:
    std::FILE* m_file = nullptr;
    uint32_t m_size = 0;
    bool m_packed = false;
    bool m_lzoReady = false;
    long long m_length = 0;
    KCPackedFailure m_failure = KCPackedFailure::None;
    int m_errno = 0;

    bool Fail(KCPackedFailure failure, int systemError = 0);
};
