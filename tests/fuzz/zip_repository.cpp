// Fuzzes the zip reader used by archive repositories: listing the members
// and reading every one of them, with and without a password.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/resources/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KCZipArchive zip;
    if (!zip.OpenMemory(data, size)) return 0;
    std::vector<std::string> names;
    zip.ListMembers(names);
    if (names.size() > 64) names.resize(64);
    for (const std::string& name : names) {
        for (const char* password : {"", "secret"}) {
            uint8_t* bytes = nullptr;
            uint32_t length = 0;
            if (zip.ReadMember(name, password, bytes, length) == 1) {
                if (bytes[length] != 0) __builtin_trap();
                std::free(bytes);
            } else if (bytes) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
