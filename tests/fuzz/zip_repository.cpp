// Fuzzes the zip reader used by archive repositories: listing the members
// and reading every one of them, with and without a password. The input is
// accepted when it opens as an archive and a member reads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/ZipArchive.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCZipArchive zip;
    if (!zip.OpenMemory(data, size)) return false;
    std::vector<std::string> names;
    zip.ListMembers(names);
    if (names.size() > 64) names.resize(64);
    bool readOne = false;
    for (const std::string& name : names) {
        for (const char* password : {"", "secret"}) {
            uint8_t* bytes = nullptr;
            uint32_t length = 0;
            if (zip.ReadMember(name, password, bytes, length) == 1) {
                if (bytes[length] != 0) __builtin_trap();
                readOne = true;
                std::free(bytes);
            } else if (bytes) {
                __builtin_trap();
            }
        }
    }
    return readOne;
}
