#pragma once
// The engine's virtual file system and cache: every data file is looked up
// by its resource name, read from its repository on first use, converted
// into its loaded form and shared by reference count until a collection
// frees what nobody uses any more.
//
// Threads. The game's loading thread uses the manager while the main thread
// draws, so one rule holds for both: a single re-entrant lock,
// KCResourceManager::Lock(), guards the managers, their repositories and
// every record. Each manager call and each record loader takes it for its
// whole run, so a lookup, load, release or collection is never seen half
// done by the other thread.
// - A record pointer (from Get, FindPlain, FindByData) may be freed or
//   deleted by a collection or an unmount on the other thread as soon as the
//   lock is let go. Whoever goes on with a record (look up, load, count a
//   reference, read its fields) holds the lock around all of it; the Acquire
//   calls do the look-up, the load and the reference in one step.
// - Loaded data stay valid while their holder keeps a reference. Documents
//   are only read once loaded. Textures may be made and released on any
//   thread; the renderer uploads and deletes them on the main thread before
//   its next draw. Sounds take the sound lock themselves.
// - Order: this lock is taken before the sound lock and the renderer's
//   texture lock, never while holding one of them.
// - A load holds the lock while it reads and decodes, so the other thread
//   waits for it when it needs the manager meanwhile.
// - The renderer and the sound system (g_pRender, g_pSoundSystem) exist
//   before a loading thread starts and go only after it has ended and the
//   manager has freed what it loaded (ReleaseAll; its destructor runs it).
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "engine/resources/ResourceRef.h"

namespace pugi {
class xml_document;
}
class KCTexture;
class KCSound;
class KCRepository;

// The kinds a record's data can have; a record's Kind() answers the one it holds.
enum class KCResourceKind : int32_t {
    None = 0,
    Bytes = 1,        // raw file bytes read into the record
    Texture = 2,      // a renderer texture
    Sound = 3,        // a KCSound, which reads the raw bytes the record keeps
    XmlDocument = 4,  // a parsed pugi::xml_document
    LentBytes = 5,    // raw bytes handed out to a caller; freed like Bytes
};

// Raw bytes of a file: its content followed by one terminating zero, so that
// text parsers may stop at it.
struct KCResourceBytes {
    std::vector<uint8_t> bytes;
    bool lent = false;  // handed out as they are (LentBytes)
};

// A loaded sound and the image bytes it decodes from, which must outlive it.
struct KCLoadedSound {
    KCSound* sound = nullptr;  // owned by the sound system
    std::vector<uint8_t> bytes;
};

using KCResourceData = std::variant<std::monostate, KCResourceBytes, std::unique_ptr<pugi::xml_document>,
                                    KCTexture*, KCLoadedSound>;

class KCResourceFile {
public:
    KCResourceFile();
    ~KCResourceFile();
    KCResourceFile(const KCResourceFile&) = delete;
    KCResourceFile& operator=(const KCResourceFile&) = delete;

    std::string name;            // file name, or member name in an archive
    std::string repositoryName;  // mount name of its repository; empty for the main one
    std::string password;        // archive password
    // Bytes of the file's content as last read: a folder file's length and an
    // archive member's uncompressed size alike, never counting the zero the
    // reader appends. Kept while the data are loaded; 0 once they are freed.
    int32_t size = 0;
    KCResourceData data;         // what the record holds, by kind
    int32_t useCount = 0;        // references held by users; <= 0 means nobody
    bool loaded = false;
    bool releaseRequested = false;  // delete the record once its data are freed

    KCResourceKind Kind() const;
    // "repository name" (or the name alone in the main repository): what
    // data call it, and what a file that cannot be used is reported by.
    std::string ResourceName() const { return repositoryName.empty() ? name : repositoryName + " " + name; }
    // The pointer callers hold of the data (document, texture, sound, or the
    // first raw byte); null when there are none. Releases find records by it.
    void* Data() const;
    // Takes a file's content as the record's raw bytes (a zero is appended).
    void SetBytes(std::vector<uint8_t> content);
    // Hands the raw bytes out as they are, reading them first when needed:
    // the record counts as loaded with kind LentBytes. Null when unreadable.
    void* LendBytes();

    // Typed loaders; each answers the cached form when it is loaded as that
    // kind. None of them raises the use count: an acquisition is Get, the
    // load, then useCount + 1 (KCResourceManager's Acquire calls). A record
    // loaded as another kind is left alone.
    pugi::xml_document* LoadXml();
    // Never null while a renderer exists: the default texture stands in,
    // and the renderer reports the picture (once) with the reason.
    KCTexture* LoadTexture();
    KCSound* LoadSound(int bufferCount, bool streamed);

    // Frees the loaded data when nobody uses them; false when useCount > 0.
    bool Free();
    // Frees raw bytes (Bytes and LentBytes) after they were converted.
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
    // Frees what is still loaded (see ReleaseAll) and deletes every record.
    ~KCResourceManager();
    KCResourceManager(const KCResourceManager&) = delete;
    KCResourceManager& operator=(const KCResourceManager&) = delete;

    // The lock of the thread rule above.
    using Mutex = std::recursive_mutex;
    static Mutex& Lock();

    // Looks name up, loads it as that kind and takes one reference, in one
    // step under the lock; empty when it is missing or cannot be loaded. A
    // texture that fails to decode answers empty (no reference is kept on
    // the renderer's default texture). The holder drops the reference.
    KCDocumentRef HoldDocument(const std::string& name);
    KCTextureRef HoldTexture(const std::string& name);
    // The same, for callers that release by hand (ReleaseDocument,
    // ReleaseTexture); null for empty.
    pugi::xml_document* AcquireDocument(const std::string& name);
    KCTexture* AcquireTexture(const std::string& name);
    KCSound* AcquireSound(const std::string& name, int bufferCount, bool streamed);

    // Frees the data of every record, used or not, while the renderer and
    // the sound system they belong to still exist; the records stay, so a
    // later use loads them again. The engine calls it before it destroys
    // those systems. Answers how many records held data.
    int32_t ReleaseAll();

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

private:
    friend class KCResourceRefBase;
    // The holders alive, emptied when everything is freed (ReleaseAll).
    std::unordered_set<KCResourceRefBase*> m_holders;
};

// The global manager's HoldDocument and HoldTexture; empty without a manager.
KCDocumentRef ResourceDocument(const std::string& name);
KCTextureRef ResourceTexture(const std::string& name);

// The resource-release hook's work (KCHookId::ReleaseResource): drops one reference of the
// resource whose loaded data is data.
int ReleaseResourceData(void* data);
