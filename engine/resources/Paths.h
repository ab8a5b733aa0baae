#pragma once
// The Resources folder and the file-system side of repositories: listings,
// archive sniffing and reading one resource's raw bytes.
#include <cstdint>
#include <string>
#include <vector>

class KCResourceFile;

class KCPaths {
public:
    std::string root;       // working directory + "/"
    std::string resources;  // working directory + "/Resources/"
    std::string current;    // the current directory as set by Init

    // The record, built on the first call and kept until exit.
    static const KCPaths& Instance();

    // Reads the record's raw bytes from its repository. Answers 1 with the
    // bytes as its data (kind bytes); -1 when the repository path or the
    // member is missing, -108 when a folder file cannot be opened, -109
    // when its data cannot be read. Folder files get a terminating zero
    // that their size counts; archive members get one that it does not.
    static int32_t ReadResource(KCResourceFile& record);

private:
    KCPaths() = default;
    void Init();
};

// The current directory with backslashes turned into "/".
std::string GetWorkingDirectory();
// Creates every missing folder of the path; always answers true.
bool CreateDirectoryPath(const std::string& path);
// Appends the names in folder, sorted by name (byte order): mode 0 the
// regular files, mode 1 the folders. Names starting with "." and links that
// lead out of the folder are skipped; extension "*" means any.
void ListDirectory(const std::string& folder, int mode, const std::string& extension, std::vector<std::string>& out);
std::vector<std::string> ListFiles(const std::string& folder);
// Appends the plain name of every file member of the archive in archive
// order (no folder entries, no leading "./").
void ListZipMembers(const std::string& archivePath, std::vector<std::string>& out);
// 0x34B50 when the file starts with "PK" and the byte 3, 0 otherwise, -1
// when it cannot be opened.
int32_t SniffArchive(const std::string& path);
constexpr int32_t kZipArchiveKind = 0x34B50;

// A name from data that is to become a path below the Resources folder:
// not empty, not absolute, no "." or ".." part, and its resolved path stays
// inside the Resources folder.
bool IsSafeResourceName(const std::string& name);
// True when path, with every link resolved, is folder or lies inside it.
bool IsInsideFolder(const std::string& path, const std::string& folder);
