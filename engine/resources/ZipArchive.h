#pragma once
// A zip archive opened for reading, from a file or from memory. Members are
// read in their raw form and unpacked here, so that every member gets the
// same checks: its size against a cap before anything is allocated, the
// exact unpacked size, and its CRC. Members protected with the traditional
// zip encryption are read with a password when one is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KCZipArchive {
public:
    static constexpr uint32_t kMaxMemberSize = 256u << 20;

    KCZipArchive() = default;
    ~KCZipArchive();
    KCZipArchive(const KCZipArchive&) = delete;
    KCZipArchive& operator=(const KCZipArchive&) = delete;

    bool OpenFile(const std::string& path);
    // The bytes must stay valid while the archive is open.
    bool OpenMemory(const void* data, std::size_t size);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

    // Appends the plain name of every member that is a file, in archive
    // order. Folder entries (names ending in "/") are left out.
    void ListMembers(std::vector<std::string>& names);

    // A stored name without the leading "./" some tools write (bsdtar given
    // "./dir"), so that members are found by the names they have in the tree.
    static std::string PlainName(const std::string& stored);
    static bool IsFolderEntry(const std::string& stored);

    // Reads the first file member whose plain name is exactly name's. On success data is
    // a std::malloc block of size + 1 bytes, the last one a zero that size
    // does not count; the caller frees it with std::free. Answers 1; -1 when
    // the member is missing or cannot be opened (an unknown method, or
    // encrypted without the right password); -109 when its data are bad
    // (truncated, corrupt, a size other than announced, a CRC mismatch).
    int ReadMember(const std::string& name, const std::string& password, uint8_t*& data, uint32_t& size);

private:
    bool LocateMember(const std::string& name);
    int ReadCurrent(const std::string& password, uint8_t*& data, uint32_t& size);

    void* m_zip = nullptr;
    void* m_memory = nullptr;  // the stream state of an archive in memory
};
