// kellzo: writes and reads the engine's packed-file format.
//   kellzo pack <input> <output>     packs any file
//   kellzo unpack <input> <output>   unpacks a packed file (a plain file is copied)
// The output is written to a temporary file beside it and renamed over it
// only when everything succeeded. Every failure ends with a message that
// says why (the system's reason where there is one) and exit code 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/resources/PackedFile.h"

namespace {

void Report(const char* what, const std::string& path, int systemError) {
    if (systemError)
        std::fprintf(stderr, "kellzo: %s %s: %s\n", what, path.c_str(), std::strerror(systemError));
    else
        std::fprintf(stderr, "kellzo: %s %s\n", what, path.c_str());
}

// The whole of a regular file; false (with the system's reason) otherwise.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, int& systemError) {
    systemError = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        systemError = errno;
        return false;
    }
    struct stat info;
    bool ok = fstat(fileno(f), &info) == 0;
    if (!ok) systemError = errno;
    else if (S_ISDIR(info.st_mode)) systemError = EISDIR, ok = false;
    uint8_t chunk[64 * 1024];
    while (ok) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, f);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > KCPackedFile::kMaxSize) systemError = EFBIG, ok = false;
        if (got < sizeof chunk) {
            if (std::ferror(f)) systemError = errno ? errno : EIO, ok = false;
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// Writes through a temporary file; false with the system's reason.
bool WriteAtomically(const std::string& path, const uint8_t* data, std::size_t size, int& systemError) {
    const std::string temp = path + ".tmp";
    systemError = 0;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        systemError = errno;
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    if (!ok) systemError = errno;
    if (std::fflush(f) != 0 && ok) systemError = errno, ok = false;
    if (std::fclose(f) != 0 && ok) systemError = errno, ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) systemError = errno, ok = false;
    if (!ok) std::remove(temp.c_str());
    if (!ok && !systemError) systemError = EIO;
    return ok;
}

int Pack(const std::string& in, const std::string& out) {
    std::vector<uint8_t> bytes;
    int systemError = 0;
    if (!ReadWhole(in, bytes, systemError)) {
        Report("cannot read", in, systemError);
        return 1;
    }
    std::vector<uint8_t> packed;
    if (!KCPackedFile::Pack(bytes.data(), bytes.size(), packed)) {
        Report("cannot pack", in, 0);
        return 1;
    }
    if (!WriteAtomically(out, packed.data(), packed.size(), systemError)) {
        Report("cannot write", out, systemError);
        return 1;
    }
    return 0;
}

int Unpack(const std::string& in, const std::string& out) {
    KCPackedFile file;
    if (!file.Open(in)) {
        if (file.Failure() == KCPackedFailure::Damaged)
            Report("damaged packed file", in, 0);
        else if (file.Failure() == KCPackedFailure::TooLarge)
            Report("too large to unpack", in, EFBIG);
        else
            Report("cannot open", in, file.SystemError());
        return 1;
    }
    std::vector<uint8_t> bytes(std::size_t(file.Size()) + 1, 0);
    if (!file.Read(bytes.data())) {
        if (file.Failure() == KCPackedFailure::CannotOpen)
            Report("cannot read", in, file.SystemError());
        else
            Report("damaged packed file", in, 0);
        return 1;
    }
    int systemError = 0;
    if (!WriteAtomically(out, bytes.data(), file.Size(), systemError)) {
        Report("cannot write", out, systemError);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return Pack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "unpack") == 0) return Unpack(argv[2], argv[3]);
    std::fprintf(stderr, "usage: kellzo pack|unpack <input> <output>\n");
    return 2;
}
