#pragma once
// The engine's virtual file system and cache: every data file is looked up
// by its resource name, read from its repository on first use, converted
// into its loaded form and shared by reference count until a collection
// frees what nobody uses any more.
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace pugi {
class xml_document;
}
class KCTexture;
class KCSound;
class KCRepository;

enum class KCResourceKind : int32_t {
    None = 0,
    Bytes = 1,        // raw file bytes, owned by the record (std::malloc)
    Texture = 2,      // a renderer texture
    Sound = 3,        // a KCSound, which keeps the raw bytes
    XmlDocument = 4,  // a parsed pugi::xml_document
    LentBytes = 5,    // raw bytes handed out to a caller; freed like Bytes
};

class KCResourceFile {
public:
    std::string name;            // file name, or member name in an archive
    std::string repositoryName;  // mount name of its repository; empty for the main one
    std::string password;        // archive password
    int32_t size = 0;            // bytes of the raw data
    void* data = nullptr;        // by kind
    int32_t useCount = 0;        // references held by users; <= 0 means nobody
    KCResourceKind kind = KCResourceKind::None;
    bool loaded = false;
    bool releaseRequested = false;  // delete the record once its data are freed
    // The image bytes a loaded sound reads from (owned by the record), so
    // that they can still be freed when the sound system went first.
    void* soundBytes = nullptr;

    // Typed loaders; each answers the cached form when it is loaded as that
    // kind. None of them raises the use count: an acquisition is Get, the
    // load, then useCount + 1. A record loaded as another kind is left alone.
    pugi::xml_document* LoadXml();
    // Never null while a renderer exists: the default texture stands in.
    KCTexture* LoadTexture();
    KCSound* LoadSound(int bufferCount, bool streamed);

    // Frees the loaded data when nobody uses them; false when useCount > 0.
    bool Free();
    // Frees raw bytes (kinds 1 and 5) after they were converted.
    void FreeBytes();
};

KCResourceFile* NewResourceFile(const std::string& name);

class KCResourceManager {
public:
    using EntryMap = std::map<std::string, KCResourceFile*>;

    std::string password;                  // archive password; empty unless a caller sets it
    EntryMap mainRepository;               // the files directly in the Resources folder
    std::list<KCRepository*> repositories;  // in mount order
    KCResourceFile* lastFound = nullptr;
    int32_t pendingFree = 0;  // lent bytes whose last reference was dropped

    KCResourceManager() = default;
    ~KCResourceManager();
    KCResourceManager(const KCResourceManager&) = delete;
    KCResourceManager& operator=(const KCResourceManager&) = delete;

    // "name" is looked up plainly; "repository name" in that repository when
    // it is mounted (plainly, blank included, when it is not); an empty name
    // or one with two or more blanks finds nothing.
    KCResourceFile* Get(const std::string& name);
    // The main repository first, then the mounted repositories in mount
    // order; a repository whose unmount is pending answers no lookups.
    KCResourceFile* FindPlain(const std::string& name);
    KCResourceFile* FindByData(const void* data);
    KCRepository* FindRepository(const std::string& name);

    // On the global manager. Mount: null -1, "" the main repository (1 when
    // files were listed, else 0), otherwise a sub-folder or archive of the
    // Resources folder (1, -1 when missing, empty, unsafe or not an
    // archive, -110 when mounted already with nothing new).
    static int32_t Mount(const char* name);
    static int32_t Mount(const std::string& name) { return Mount(name.c_str()); }
    static bool Unmount(const char* name);
    static bool Unmount(const std::string& name) { return Unmount(name.c_str()); }

    bool MountMain();
    int32_t MountRepository(const std::string& name);
    bool UnmountMain();
    bool UnmountRepository(const std::string& name);

    // Each drops one reference of the record holding data; true when the
    // count reached zero. The renderer's default texture is never released.
    bool ReleaseByData(void* data);
    bool ReleaseDocument(pugi::xml_document* document);
    bool ReleaseTexture(KCTexture* texture);

    // Frees the data of every record nobody uses; answers how many.
    // Repositories whose unmount was pending go once nothing is loaded.
    int32_t CollectGarbage();
    int32_t CollectMain();
};

// The resource-release hook's work (hook 5): drops one reference of the
// resource whose loaded data is data.
int ReleaseResourceData(void* data);
