// kellzo: writes and reads the engine's packed-file format.
//   kellzo pack <input> <output>     packs any file
//   kellzo unpack <input> <output>   unpacks a packed file (a plain file is copied)
// The output is written to a temporary file beside it and renamed over it
// only when everything succeeded.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/resources/PackedFile.h"

namespace {

bool WriteAtomically(const std::string& path, const uint8_t* data, std::size_t size) {
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

int Pack(const std::string& in, const std::string& out) {
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "kellzo: cannot open %s\n", in.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> packed;
    if (!KCPackedFile::Pack(bytes.data(), bytes.size(), packed)) {
        std::fprintf(stderr, "kellzo: cannot pack %s (too large?)\n", in.c_str());
        return 1;
    }
    if (!WriteAtomically(out, packed.data(), packed.size())) {
        std::fprintf(stderr, "kellzo: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int Unpack(const std::string& in, const std::string& out) {
    KCPackedFile file;
    if (!file.Open(in)) {
        std::fprintf(stderr, "kellzo: cannot open %s\n", in.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes(std::size_t(file.Size()) + 1, 0);
    if (!file.Read(bytes.data())) {
        std::fprintf(stderr, "kellzo: %s is damaged\n", in.c_str());
        return 1;
    }
    if (!WriteAtomically(out, bytes.data(), file.Size())) {
        std::fprintf(stderr, "kellzo: cannot write %s\n", out.c_str());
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
