/*
 * Works out where the Resources folder lies and does the disk work below it. The first call of
 * KCPaths::Instance builds one shared record and moves the process into Resources, so relative
 * paths mean something different afterwards. Mounting tests a name with IsSafeResourceName, then
 * lists a folder through ListDirectory or an archive through SniffArchive and ListZipMembers.
 * Loading goes through ReadResource, which hands the raw bytes to the resource's record. Listing,
 * name test and folder reads share IsInsideFolder as their link check.
 */
#include "engine/resources/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/PackedFile.h"
#include "engine/core/Hooks.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ZipArchive.h"

namespace fs = std::filesystem;

const KCPaths& KCPaths::Instance() {
    // The inner static keeps the record until exit; the outer one makes Init run once, even when
    // threads race for the first call.
    static const KCPaths* paths = [] {
        static KCPaths record;
        record.Init();
        return &record;
    }();
    return *paths;
}

// The working directory must be read before current_path changes it: started in "/game", root
// becomes "/game/", while resources and current become "/game/Resources/". The hook fires here
// only when the folder was missing.
void KCPaths::Init() {
    root = resources = GetWorkingDirectory();
    root += "/";
    resources += "/Resources/";
    std::error_code ec;
    if (!fs::exists(resources, ec)) {
        CreateDirectoryPath(resources);
        g_EngineHooks.Fire(KCHookId::ResourcesReady);
    }
    fs::current_path(resources, ec);
    current = resources;
}

std::string GetWorkingDirectory() {
    std::error_code ec;
    std::string dir = fs::current_path(ec).string();
    NormalizeSlashes(dir);
    return dir;
}

bool CreateDirectoryPath(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return true;
    std::string normal = path;
    NormalizeSlashes(normal);
    std::string prefix;
    for (const std::string& piece : SplitString(normal, '/', false)) {
        // No separator is added, so each piece has to bring its own "/": "a/" and "b/" give "a/",
        // then "a/b/".
        prefix += piece;
        if (!fs::exists(prefix, ec)) fs::create_directory(prefix, ec);
    }
    return true;
}

namespace {

// Compares whole path parts, not characters, so "/game/Resources2" does not count as inside
// "/game/Resources".
bool WithinOrSame(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty() && std::next(o) == outer.end()) break;  // trailing "/"
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

bool IsInsideFolder(const std::string& path, const std::string& folder) {
    std::error_code ec;
    // weakly_canonical accepts a missing tail, so a path that does not exist yet can be tested; an
    // error counts as outside.
    fs::path outer = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    fs::path inner = fs::weakly_canonical(path, ec);
    if (ec) return false;
    return WithinOrSame(inner, outer);
}

void ListDirectory(const std::string& folder, int mode, const std::string& extension, std::vector<std::string>& out) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec) return;
    std::vector<std::string> names;
    // An empty suffix turns the filter off; "xml" gives ".xml", which "a.xml" is compared with
    // from index 1.
    const std::string suffix = extension == "*" ? std::string() : "." + extension;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (!suffix.empty() && (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0))
            continue;
        std::error_code typeEc;
        if (it->is_symlink(typeEc) && !IsInsideFolder(it->path().string(), folder)) continue;
        fs::file_status st = it->status(typeEc);  // follows a link that stays inside
        if (typeEc) continue;
        if (mode == 0 ? fs::is_regular_file(st) : fs::is_directory(st)) names.push_back(name);
    }
    // Directory order is unspecified. Only the new names are sorted; what out already held stays
    // in front.
    std::sort(names.begin(), names.end());
    out.insert(out.end(), names.begin(), names.end());
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    ListDirectory(folder, 0, "*", names);
    return names;
}

void ListZipMembers(const std::string& archivePath, std::vector<std::string>& out) {
    KCZipArchive zip;
    if (zip.OpenFile(archivePath)) zip.ListMembers(out);
}

int32_t SniffArchive(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    unsigned char b[3] = {0, 0, 0};
    std::size_t got = std::fread(b, 1, 3, f);
    std::fclose(f);
    // The kind is these bytes read lowest first: 0x50, 0x4B, 0x03 give 0x034B50. A file shorter
    // than three bytes answers 0.
    return got == 3 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 ? kZipArchiveKind : 0;
}

bool IsSafeResourceName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.size() > 1 && name[1] == ':') return false;  // a drive letter
    if (name.find('\0') != std::string::npos) return false;
    std::string normal = name;
    NormalizeSlashes(normal);
    for (const std::string& part : SplitString(normal, '/'))
        if (part == ".." || part == ".") return false;
    const std::string& base = KCPaths::Instance().resources;
    // The text checks above cannot see links, so the resolved path is tested too.
    return IsInsideFolder(base + normal, base);
}

int32_t KCPaths::ReadResource(KCResourceFile& record) {
    const KCPaths& paths = Instance();
    std::string path = paths.resources + record.repositoryName;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return -1;
    // A loaded record keeps its data; only unconverted bytes are replaced.
    if (record.loaded) return -1;
    record.FreeBytes();

    if (fs::is_directory(st)) {
        std::string folder = path;
        path += "/" + record.name;
        // A link swapped in after the listing must not lead elsewhere.
        if (!IsInsideFolder(path, folder)) return KEL::kResultMissing;
        KCPackedFile file;
        if (!file.Open(path)) return KEL::kResultMissing;
        std::vector<uint8_t> bytes;
        bytes.reserve(std::size_t(file.Size()) + 1);  // room for the record's terminator
        bytes.resize(file.Size());
        if (!file.Read(bytes.data())) return KEL::kResultStop;
        file.Close();
        record.SetBytes(std::move(bytes));
        return 1;
    }

    KCZipArchive zip;
    if (!zip.OpenFile(path)) return -1;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    int rc = zip.ReadMember(record.name, record.password, bytes, size);
    if (rc != 1) return rc;
    // The record gets its own copy, so the buffer from ReadMember can be freed right after.
    record.SetBytes(std::vector<uint8_t>(bytes, bytes + size));
    std::free(bytes);
    return 1;
}
