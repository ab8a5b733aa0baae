/*
 * Reads members of a zip archive that lies on disk or in memory. minizip walks the directory and
 * hands over the raw stored bytes; decrypting, inflating and the checks of size and CRC are done
 * here. An archive is opened first, then LocateMember moves minizip's current position to a member
 * and ReadCurrent reads whatever stands there, so nothing may move that position in between.
 * ReadCurrent answers 1 with a buffer, -1 when the member cannot be opened with what was given,
 * and KEL::kResultStop when its sizes or data do not hold up or memory runs out.
 */
#include "engine/resources/ZipArchive.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <unzip.h>
#include <zlib.h>

#include "engine/core/Results.h"

namespace {

// ---- reading an archive from memory through minizip's file functions ----
struct MemoryStream {
    // Borrowed, not copied: the caller's bytes must stay in place until the archive is closed.
    const uint8_t* data;
    std::size_t size;
    // Stays within 0 to size: reads advance by what is left at most, and seeks past the end are
    // refused.
    std::size_t pos;
};

// The name is ignored, since the opaque pointer already is the stream. Modes other than plain
// reading are refused.
voidpf ZCALLBACK MemOpen(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    auto* s = static_cast<MemoryStream*>(opaque);
    s->pos = 0;
    return s;
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    std::size_t left = s->pos < s->size ? s->size - s->pos : 0;
    // A read near the end is cut short: at pos 90 of 100, a request for 20 gives 10, and the next
    // gives 0.
    std::size_t n = size < left ? std::size_t(size) : left;
    if (n) std::memcpy(buf, s->data + s->pos, n);
    s->pos += n;
    return uLong(n);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    ZPOS64_T base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
    }
    // The offset is unsigned and is tested alone first, so the sum cannot wrap round. From pos 90
    // of 100, a step of 20 makes 110 and is refused, leaving pos as it was.
    if (offset > s->size || base + offset > s->size) return -1;
    s->pos = std::size_t(base + offset);
    return 0;
}

// Frees nothing: the stream belongs to the archive object, whose Close deletes it.
int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

// ---- traditional zip encryption, decrypting side ----
class ZipCrypto {
public:
    // The password's bytes set the keys, which then change with each decrypted byte. One object
    // therefore serves one member, fed in order from its header on.
    explicit ZipCrypto(const std::string& password) : m_table(get_crc_table()) {
        for (unsigned char c : password) Update(c);
    }
    void Decrypt(uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            // Only 16 bits are kept, so the product below is at most 65535 * 65534 = 4294770690
            // and fits 32 bits.
            uint32_t t = (m_keys[2] & 0xffffu) | 2u;
            uint8_t plain = uint8_t(p[i] ^ uint8_t((t * (t ^ 1u)) >> 8));
            // The keys advance by the plain byte, not the encrypted one, so this must follow the
            // XOR.
            Update(plain);
            p[i] = plain;
        }
    }

private:
    // One table step of CRC-32, without the inversions at start and end that a whole checksum has.
    uint32_t Crc(uint32_t crc, uint8_t c) const { return uint32_t(m_table[(crc ^ c) & 0xffu]) ^ (crc >> 8); }
    void Update(uint8_t c) {
        m_keys[0] = Crc(m_keys[0], c);
        m_keys[1] = (m_keys[1] + (m_keys[0] & 0xffu)) * 134775813u + 1u;
        m_keys[2] = Crc(m_keys[2], uint8_t(m_keys[1] >> 24));
    }
    const z_crc_t* m_table;
    uint32_t m_keys[3] = {305419896u, 591751049u, 878082192u};
};

// The stored name of the member the archive stands at; false when the
// directory record cannot be read.
bool CurrentName(unzFile zip, std::vector<char>& buffer, std::string& name) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // Assigned by length rather than up to a zero byte. The zip format holds name lengths in 16
    // bits, so the callers' 65536 bytes take the longest one.
    name.assign(buffer.data(), info.size_filename < buffer.size() ? std::size_t(info.size_filename) : buffer.size());
    return true;
}

constexpr std::size_t kChunk = 64 * 1024;
// Encrypted members begin with these bytes, which count in the compressed size but are not part of
// the data.
constexpr std::size_t kCryptHeader = 12;

}  // namespace

KCZipArchive::~KCZipArchive() { Close(); }

bool KCZipArchive::OpenFile(const std::string& path) {
    Close();
    m_zip = unzOpen64(path.c_str());
    return m_zip != nullptr;
}

bool KCZipArchive::OpenMemory(const void* data, std::size_t size) {
    Close();
    // Null is accepted only with size 0; kEmpty then stands in, so the stream's pointer is not
    // null.
    if (!data && size) return false;
    static const uint8_t kEmpty = 0;
    auto* stream = new MemoryStream{data ? static_cast<const uint8_t*>(data) : &kEmpty, size, 0};
    m_memory = stream;
    zlib_filefunc64_def funcs{};
    funcs.zopen64_file = MemOpen;
    funcs.zread_file = MemRead;
    funcs.zwrite_file = MemWrite;
    funcs.ztell64_file = MemTell;
    funcs.zseek64_file = MemSeek;
    funcs.zclose_file = MemClose;
    funcs.zerror_file = MemError;
    funcs.opaque = stream;
    m_zip = unzOpen2_64("", &funcs);
    // minizip did not take the archive, so the stream allocated above is released here.
    if (!m_zip) Close();
    return m_zip != nullptr;
}

void KCZipArchive::Close() {
    // minizip goes first, because closing calls back with the stream that is deleted next. Closing
    // twice does no harm, as both pointers are reset.
    if (m_zip) unzClose(static_cast<unzFile>(m_zip));
    m_zip = nullptr;
    delete static_cast<MemoryStream*>(m_memory);
    m_memory = nullptr;
}

std::string KCZipArchive::PlainName(const std::string& stored) {
    // Each leading "./" is dropped, so "././a.txt" becomes "a.txt" and matches a member stored
    // either way.
    std::size_t start = 0;
    while (stored.compare(start, 2, "./") == 0) start += 2;
    return stored.substr(start);
}

bool KCZipArchive::IsFolderEntry(const std::string& stored) { return !stored.empty() && stored.back() == '/'; }

void KCZipArchive::ListMembers(std::vector<std::string>& names) {
    unzFile zip = static_cast<unzFile>(m_zip);
    if (!zip) return;
    std::vector<char> nameBuf(65536);
    std::string stored;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        // An unreadable record ends the walk, and the names found so far are kept. Names are added
        // to the caller's list without clearing it.
        if (!CurrentName(zip, nameBuf, stored)) break;
        if (IsFolderEntry(stored)) continue;
        std::string plain = PlainName(stored);
        if (!plain.empty()) names.push_back(std::move(plain));
    }
}

bool KCZipArchive::LocateMember(const std::string& name) {
    unzFile zip = static_cast<unzFile>(m_zip);
    const std::string wanted = PlainName(name);
    if (wanted.empty() || IsFolderEntry(wanted)) return false;
    std::vector<char> nameBuf(65536);
    std::string stored;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        if (!CurrentName(zip, nameBuf, stored)) return false;
        // The first match wins when a name occurs twice, and returning here leaves the archive
        // standing at it.
        if (!IsFolderEntry(stored) && PlainName(stored) == wanted) return true;
    }
    return false;
}

int KCZipArchive::ReadMember(const std::string& name, const std::string& password, uint8_t*& data, uint32_t& size) {
    data = nullptr;
    size = 0;
    if (!m_zip || !LocateMember(name)) return -1;
    return ReadCurrent(password, data, size);
}

int KCZipArchive::ReadCurrent(const std::string& password, uint8_t*& outData, uint32_t& outSize) {
    unzFile zip = static_cast<unzFile>(m_zip);
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return -1;
    const bool encrypted = (info.flag & 1u) != 0;
    const int method = int(info.compression_method);
    if (method != 0 && method != Z_DEFLATED) return -1;
    if (encrypted && password.empty()) return -1;
    // Tested before the allocation, so that an announced size alone cannot demand an unbounded
    // buffer.
    if (info.uncompressed_size > kMaxMemberSize || info.compressed_size > uint64_t(kMaxMemberSize) * 2) return KEL::kResultStop;
    const std::size_t expected = std::size_t(info.uncompressed_size);
    uint64_t dataBytes = info.compressed_size;
    if (encrypted) {
        // Without this test the subtraction below would wrap to a huge count.
        if (dataBytes < kCryptHeader) return KEL::kResultStop;
        dataBytes -= kCryptHeader;
    }
    // A stored member of 100 bytes has compressed size 100, or 112 when encrypted. This equality
    // also keeps the copying loop within the output buffer.
    if (method == 0 && dataBytes != expected) return KEL::kResultStop;

    int rawMethod = 0, rawLevel = 0;
    // The last argument asks for raw bytes, so minizip neither decrypts nor inflates them.
    if (unzOpenCurrentFile2(zip, &rawMethod, &rawLevel, 1) != UNZ_OK) return -1;

    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunk]);
    // Reads exactly n raw bytes of the member, or fails.
    auto readRaw = [&](uint8_t* dst, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            int got = unzReadCurrentFile(zip, dst + done, unsigned(n - done));
            // End of data counts as failure too, because the caller asked for exactly n bytes.
            if (got <= 0) return false;
            done += std::size_t(got);
        }
        return true;
    };

    std::unique_ptr<ZipCrypto> crypto;
    if (encrypted) {
        crypto.reset(new ZipCrypto(password));
        uint8_t header[kCryptHeader];
        if (!readRaw(header, kCryptHeader)) {
            unzCloseCurrentFile(zip);
            return KEL::kResultStop;
        }
        crypto->Decrypt(header, kCryptHeader);
        // The last header byte repeats the CRC's high byte, or the time's
        // high byte when the sizes follow the data.
        uint8_t check = (info.flag & 8u) ? uint8_t(info.dosDate >> 8) : uint8_t(info.crc >> 24);
        // A dosDate of 0x5A2163C0 gives 0x63, as the time is its low half. One byte lets about one
        // wrong password in 256 through; the later checks then answer kResultStop instead of -1.
        if (header[kCryptHeader - 1] != check) {
            unzCloseCurrentFile(zip);
            return -1;
        }
    }

    // The extra byte holds the closing zero and keeps the request above zero for an empty member.
    uint8_t* out = static_cast<uint8_t*>(std::malloc(expected + 1));
    if (!out) {
        unzCloseCurrentFile(zip);
        return KEL::kResultStop;
    }
    bool ok = true;
    z_stream inflater{};
    bool inflating = false;
    if (method == Z_DEFLATED) {
        // Negative window bits mean bare deflate data, without zlib's header and checksum, as zip
        // stores it.
        ok = inflateInit2(&inflater, -MAX_WBITS) == Z_OK;
        inflating = ok;
        inflater.next_out = out;
        // The output room is the announced size, so inflate cannot write past it.
        inflater.avail_out = uInt(expected);
    }
    std::size_t written = 0;
    // Stored data has no end mark of its own, so it counts as ended from the start.
    bool ended = method == 0;
    uint64_t left = dataBytes;
    while (ok && left > 0) {
        std::size_t n = left < kChunk ? std::size_t(left) : kChunk;
        if (!readRaw(chunk.get(), n)) {
            ok = false;
            break;
        }
        left -= n;
        // Decrypting comes before inflating, and chunk by chunk in file order, since the keys
        // carry over.
        if (crypto) crypto->Decrypt(chunk.get(), n);
        if (method == 0) {
            std::memcpy(out + written, chunk.get(), n);
            written += n;
            continue;
        }
        inflater.next_in = chunk.get();
        inflater.avail_in = uInt(n);
        while (inflater.avail_in > 0 && !ended) {
            int rc = inflate(&inflater, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                ended = true;
            } else if (rc != Z_OK) {
                // Z_BUF_ERROR here means the stream wants more room than the
                // announced size: the member lies about its size.
                ok = false;
                break;
            }
        }
        // Data after the end of the deflate stream are not part of the member.
        if (ended && (inflater.avail_in > 0 || left > 0)) ok = false;
    }
    if (method == Z_DEFLATED) {
        if (ok && !ended) {
            // Every input byte was fed; a stream that ends exactly at the
            // end of the output still has to report its end.
            int rc = inflate(&inflater, Z_FINISH);
            ended = rc == Z_STREAM_END;
        }
        written = inflater.total_out;
        // Only a stream whose set-up succeeded has state to release.
        if (inflating) inflateEnd(&inflater);
        ok = ok && ended;
    }
    // The raw read is never checked by minizip itself.
    unzCloseCurrentFile(zip);
    // Both methods meet here: the length must be exactly the announced one before the CRC of the
    // plain bytes is compared.
    if (ok && written == expected) {
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32_z(crc, out, expected);
        ok = crc == info.crc;
    } else {
        ok = false;
    }
    if (!ok) {
        std::free(out);
        return KEL::kResultStop;
    }
    // The closing zero is not counted in outSize.
    out[expected] = 0;
    // The buffer now belongs to the caller, who releases it with free, as it came from malloc.
    outData = out;
    outSize = uint32_t(expected);
    return 1;
}
