#include "engine/resources/ResourceManager.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Assert.h"
#include "engine/core/Globals.h"
#include "engine/platform/Render.h"
#include "engine/platform/Sound.h"
#include "engine/platform/Thread.h"
#include "engine/core/Results.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/Paths.h"
#include "engine/resources/Repository.h"
#include "engine/core/Hooks.h"

namespace fs = std::filesystem;

// ---- records -----------------------------------------------------------------

namespace {

using Guard = std::lock_guard<KCResourceManager::Mutex>;

// Stops and destroys a loaded sound; its bytes go with the holder. A sound
// system that is gone destroyed its sounds already (not their bytes).
void DestroyLoadedSound(KCLoadedSound& loaded) {
    if (!g_pSoundSystem || !loaded.sound) return;
    std::lock_guard<KCSoundLock> lock(g_SoundLock);
    loaded.sound->Stop();
    loaded.sound->TakeData();
    g_pSoundSystem->DestroySound(loaded.sound);
    loaded.sound = nullptr;
}

}  // namespace

KCResourceManager::Mutex& KCResourceManager::Lock() {
    static Mutex lock;
    return lock;
}

KCResourceFile::KCResourceFile() = default;

KCResourceFile::~KCResourceFile() {
    // Raw bytes and documents go with the holder; textures and sounds
    // belong to their systems and are freed only by Free.
    if (auto* sound = std::get_if<KCLoadedSound>(&data)) DestroyLoadedSound(*sound);
}

KCResourceFile* NewResourceFile(const std::string& name) {
    KCResourceFile* file = new KCResourceFile;
    file->name = name;
    return file;
}

KCResourceKind KCResourceFile::Kind() const {
    if (auto* bytes = std::get_if<KCResourceBytes>(&data))
        return bytes->lent ? KCResourceKind::LentBytes : KCResourceKind::Bytes;
    if (std::holds_alternative<std::unique_ptr<pugi::xml_document>>(data)) return KCResourceKind::XmlDocument;
    if (std::holds_alternative<KCTexture*>(data)) return KCResourceKind::Texture;
    if (std::holds_alternative<KCLoadedSound>(data)) return KCResourceKind::Sound;
    return KCResourceKind::None;
}

void* KCResourceFile::Data() const {
    if (auto* bytes = std::get_if<KCResourceBytes>(&data))
        return const_cast<uint8_t*>(bytes->bytes.data());
    if (auto* doc = std::get_if<std::unique_ptr<pugi::xml_document>>(&data)) return doc->get();
    if (auto* texture = std::get_if<KCTexture*>(&data)) return *texture;
    if (auto* sound = std::get_if<KCLoadedSound>(&data)) return sound->sound;
    return nullptr;
}

void KCResourceFile::SetBytes(std::vector<uint8_t> content) {
    Guard guard(KCResourceManager::Lock());
    size = static_cast<int32_t>(content.size());
    content.push_back(0);
    data = KCResourceBytes{std::move(content), false};
}

void* KCResourceFile::LendBytes() {
    Guard guard(KCResourceManager::Lock());
    if (loaded) return Kind() == KCResourceKind::LentBytes ? Data() : nullptr;
    if (Kind() != KCResourceKind::Bytes && KCPaths::ReadResource(*this) != 1) return nullptr;
    std::get<KCResourceBytes>(data).lent = true;
    loaded = true;
    return Data();
}

pugi::xml_document* KCResourceFile::LoadXml() {
    Guard guard(KCResourceManager::Lock());
    if (loaded) {
        auto* doc = std::get_if<std::unique_ptr<pugi::xml_document>>(&data);
        return doc ? doc->get() : nullptr;
    }
    if (KCPaths::ReadResource(*this) != 1) return nullptr;
    // Exactly the content: the terminating zero is not part of the document
    // (the last byte may be the high byte of a UTF-16LE character).
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed =
        doc->load_buffer(Data(), std::size_t(size), pugi::parse_default, pugi::encoding_auto);
    FreeBytes();
    if (!parsed) {
        size = 0;
        return nullptr;
    }
    pugi::xml_document* result = doc.get();
    data = std::move(doc);
    loaded = true;
    useCount = 0;
    return result;
}

KCTexture* KCResourceFile::LoadTexture() {
    Guard guard(KCResourceManager::Lock());
    if (!g_pRender) return nullptr;
    if (loaded) {
        auto* texture = std::get_if<KCTexture*>(&data);
        return texture ? *texture : g_pRender->GetDefaultTexture();
    }
    if (KCPaths::ReadResource(*this) != 1) {
        g_pRender->ReportPicture(ResourceName(), "cannot be read");
        return g_pRender->GetDefaultTexture();
    }
    // The renderer answers its default texture for an image it cannot decode.
    KCTexture* texture = g_pRender->LoadTextureMemory(Data(), size, ResourceName());
    data = texture;
    loaded = true;
    return texture;
}

KCSound* KCResourceFile::LoadSound(int bufferCount, bool streamed) {
    Guard guard(KCResourceManager::Lock());
    if (!g_pSoundSystem) return nullptr;
    if (loaded) {
        auto* sound = std::get_if<KCLoadedSound>(&data);
        return sound ? sound->sound : nullptr;
    }
    if (KCPaths::ReadResource(*this) != 1) return nullptr;
    KCLoadedSound holder;
    // Moving the vector keeps its storage, which the sound reads from.
    holder.bytes = std::move(std::get<KCResourceBytes>(data).bytes);
    // A file that does not open is reported by its resource name.
    holder.sound = g_pSoundSystem->CreateSound(holder.bytes.data(), size, bufferCount, streamed, ResourceName());
    if (!holder.sound) {
        data = std::monostate{};
        size = 0;
        return nullptr;
    }
    KCSound* sound = holder.sound;
    data = std::move(holder);
    loaded = true;
    return sound;
}

bool KCResourceFile::Free() {
    Guard guard(KCResourceManager::Lock());
    if (useCount > 0) return false;
    if (auto* texture = std::get_if<KCTexture*>(&data)) {
        // A renderer that is gone took its textures with it; the default
        // texture is never destroyed.
        if (g_pRender && *texture != g_pRender->GetDefaultTexture()) g_pRender->ReleaseTexture(*texture);
    } else if (auto* sound = std::get_if<KCLoadedSound>(&data)) {
        DestroyLoadedSound(*sound);
    }
    data = std::monostate{};
    size = 0;
    useCount = 0;
    loaded = false;
    return true;
}

void KCResourceFile::FreeBytes() {
    Guard guard(KCResourceManager::Lock());
    if (std::holds_alternative<KCResourceBytes>(data)) data = std::monostate{};
}

// ---- holders -------------------------------------------------------------------

KCResourceRefBase::KCResourceRefBase(KCResourceManager* owner, KCResourceFile* file, void* data)
    : m_data(data), m_owner(owner), m_file(file) {
    Guard guard(KCResourceManager::Lock());
    owner->m_holders.insert(this);
}

KCResourceRefBase& KCResourceRefBase::operator=(KCResourceRefBase&& other) noexcept {
    if (this != &other) {
        Reset();
        TakeFrom(other);
    }
    return *this;
}

void KCResourceRefBase::TakeFrom(KCResourceRefBase& other) noexcept {
    if (!other.m_owner) return;
    Guard guard(KCResourceManager::Lock());
    // Emptied by the manager meanwhile: nothing to take.
    if (!other.m_owner) return;
    other.m_owner->m_holders.erase(&other);
    other.m_owner->m_holders.insert(this);
    m_owner = other.m_owner;
    m_file = other.m_file;
    m_data = other.m_data;
    other.m_owner = nullptr;
    other.m_file = nullptr;
    other.m_data = nullptr;
}

void KCResourceRefBase::Reset() {
    if (!m_owner) {
        m_data = nullptr;
        return;
    }
    Guard guard(KCResourceManager::Lock());
    if (m_owner) {
        m_owner->m_holders.erase(this);
        // A record keeps its data while it is used (Free refuses), and
        // ReleaseAll, which frees regardless, lets go of every holder under
        // the same lock: a holder still attached here holds live data.
        VANTOR_ASSERT(m_file->Data() == m_data, "a held resource keeps its data");
        if (m_file->Data() == m_data) --m_file->useCount;
    }
    m_owner = nullptr;
    m_file = nullptr;
    m_data = nullptr;
}

void KCResourceRefBase::ResetAndFree() {
    if (!m_owner) return Reset();
    Guard guard(KCResourceManager::Lock());
    KCResourceFile* file = m_file;
    Reset();
    if (file && file->useCount <= 0) file->Free();
}

void* KCResourceRefBase::Detach() {
    void* data = m_data;
    if (m_owner) {
        Guard guard(KCResourceManager::Lock());
        m_owner->m_holders.erase(this);
    }
    m_owner = nullptr;
    m_file = nullptr;
    m_data = nullptr;
    return data;
}

// ---- manager: lookup ---------------------------------------------------------------

KCResourceManager::~KCResourceManager() {
    Guard guard(Lock());
    // Loaded data are freed and every record deleted, so that the process
    // leaves nothing behind; textures and sounds only while their system
    // still exists (it frees them itself otherwise).
    ReleaseAll();
    for (auto& entry : mainRepository) delete entry.second;
    mainRepository.clear();
    for (KCRepository* repo : repositories) {
        repo->DeleteEntries();
        delete repo;
    }
    repositories.clear();
    lastFound = nullptr;
    // Its view goes with it: whatever is destroyed after it (at an exit()
    // in mid-run, the game's own statics, made before the engine) finds
    // no manager rather than a freed one.
    if (g_pResourceManager == this) g_pResourceManager = nullptr;
}

int32_t KCResourceManager::ReleaseAll() {
    Guard guard(Lock());
    int32_t count = 0;
    auto release = [&count](KCResourceFile* file) {
        if (!file->loaded && file->Kind() == KCResourceKind::None) return;
        file->useCount = 0;
        file->Free();
        ++count;
    };
    for (auto& entry : mainRepository) release(entry.second);
    for (KCRepository* repo : repositories)
        for (auto& entry : repo->entries) release(entry.second);
    pendingFree = 0;
    // Their data are gone and their records may go next: holders still
    // alive let go of their records, so they drop nothing later. (They keep
    // answering what they held, as the raw pointers of old did; their
    // owners put the default texture back when they release.)
    for (KCResourceRefBase* holder : m_holders) {
        holder->m_owner = nullptr;
        holder->m_file = nullptr;
    }
    m_holders.clear();
    return count;
}

KCDocumentRef KCResourceManager::HoldDocument(const std::string& name) {
    Guard guard(Lock());
    KCResourceFile* file = name.empty() ? nullptr : Get(name);
    pugi::xml_document* doc = file ? file->LoadXml() : nullptr;
    if (!doc) return {};
    ++file->useCount;
    return KCDocumentRef(this, file, doc);
}

KCTextureRef KCResourceManager::HoldTexture(const std::string& name) {
    Guard guard(Lock());
    KCResourceFile* file = name.empty() ? nullptr : Get(name);
    // Data that name a picture mean it to be shown: a name that finds
    // nothing leaves a gap on the screen, so it is reported (once).
    if (!file && !name.empty() && g_pRender) g_pRender->ReportPicture(name, "not found");
    KCTexture* texture = file ? file->LoadTexture() : nullptr;
    if (!texture || (g_pRender && texture == g_pRender->GetDefaultTexture())) return {};
    ++file->useCount;
    return KCTextureRef(this, file, texture);
}

pugi::xml_document* KCResourceManager::AcquireDocument(const std::string& name) {
    return static_cast<pugi::xml_document*>(HoldDocument(name).Detach());
}

KCTexture* KCResourceManager::AcquireTexture(const std::string& name) {
    return static_cast<KCTexture*>(HoldTexture(name).Detach());
}

KCSound* KCResourceManager::AcquireSound(const std::string& name, int bufferCount, bool streamed) {
    Guard guard(Lock());
    KCResourceFile* file = name.empty() ? nullptr : Get(name);
    KCSound* sound = file ? file->LoadSound(bufferCount, streamed) : nullptr;
    if (sound) ++file->useCount;
    return sound;
}

KCResourceFile* KCResourceManager::Get(const std::string& name) {
    Guard guard(Lock());
    // The name's pieces at single blanks, as SplitString cuts them (a
    // trailing blank ends the last piece), without building the pieces.
    KCResourceFile* found = nullptr;
    if (!name.empty()) {
        const std::size_t end = name.back() == ' ' ? name.size() - 1 : name.size();
        const std::size_t blank = name.find(' ');
        if (blank >= end) {
            found = FindPlain(name);
        } else if (name.find(' ', blank + 1) >= end) {
            KCRepository* repo = FindRepository(name.substr(0, blank));
            if (repo)
                found = repo->unmountRequested ? nullptr : repo->Find(name.substr(blank + 1, end - blank - 1));
            else
                found = FindPlain(name);
        }
        // Two or more blanks inside the name: nothing.
    }
    lastFound = found;
    return found;
}

KCResourceFile* KCResourceManager::FindPlain(const std::string& name) {
    Guard guard(Lock());
    auto it = mainRepository.find(name);
    if (it != mainRepository.end()) return it->second;
    for (KCRepository* repo : repositories) {
        if (repo->unmountRequested) continue;
        if (KCResourceFile* file = repo->Find(name)) return file;
    }
    return nullptr;
}

KCResourceFile* KCResourceManager::FindByData(const void* data) {
    Guard guard(Lock());
    if (!data) return nullptr;
    for (auto& entry : mainRepository)
        if (entry.second->Data() == data) return entry.second;
    for (KCRepository* repo : repositories)
        if (KCResourceFile* file = repo->FindByData(data)) return file;
    return nullptr;
}

KCRepository* KCResourceManager::FindRepository(const std::string& name) {
    Guard guard(Lock());
    for (KCRepository* repo : repositories)
        if (repo->name == name) return repo;
    return nullptr;
}

// ---- manager: mounting -------------------------------------------------------------

int32_t KCResourceManager::Mount(const char* name) {
    Guard guard(Lock());
    if (!name || !g_pResourceManager) return -1;
    if (!*name) return g_pResourceManager->MountMain() ? 1 : 0;
    return g_pResourceManager->MountRepository(name);
}

bool KCResourceManager::Unmount(const char* name) {
    Guard guard(Lock());
    if (!name || !g_pResourceManager) return true;
    if (!*name) return g_pResourceManager->UnmountMain();
    return g_pResourceManager->UnmountRepository(name);
}

bool KCResourceManager::MountMain() {
    Guard guard(Lock());
    std::vector<std::string> names;
    ListDirectory(KCPaths::Instance().resources, 0, "*", names);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto own = mainRepository.find(*it);
        if (own != mainRepository.end()) {
            // Mounted again before its records went: they stay.
            own->second->releaseRequested = false;
            continue;
        }
        if (FindPlain(*it)) continue;
        mainRepository[*it] = NewResourceFile(*it);
    }
    if (names.empty()) return false;
    g_EngineHooks.Fire(KCHookId::ResourcesReady);
    return true;
}

int32_t KCResourceManager::MountRepository(const std::string& name) {
    Guard guard(Lock());
    // Repository names come from data: nothing outside the Resources folder.
    if (!IsSafeResourceName(name)) return -1;
    std::string path = KCPaths::Instance().resources + name;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) return -1;
    std::vector<std::string> names;
    if (fs::is_directory(st))
        ListDirectory(path, 0, "*", names);
    else if (fs::is_regular_file(st) && SniffArchive(path) == kZipArchiveKind)
        ListZipMembers(path, names);
    if (names.empty()) return -1;

    KCRepository* repo = FindRepository(name);
    if (repo) {
        // Mounting again keeps the records (and loaded data) it has and
        // only adds the names it did not have; a pending unmount is called off.
        bool revived = repo->unmountRequested;
        repo->unmountRequested = false;
        bool added = false;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            auto& slot = repo->entries[*it];
            if (slot) {
                slot->releaseRequested = false;
                continue;
            }
            slot = NewResourceFile(*it);
            slot->repositoryName = name;
            slot->password = password;
            added = true;
        }
        return added || revived ? 1 : KEL::kResultRepeated;
    }
    repo = new KCRepository(name, password);
    repositories.push_back(repo);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        auto& slot = repo->entries[*it];
        if (slot) continue;  // an archive may hold a name twice; the first wins
        slot = NewResourceFile(*it);
        slot->repositoryName = name;
        slot->password = password;
    }
    return 1;
}

bool KCResourceManager::UnmountMain() {
    Guard guard(Lock());
    for (auto it = mainRepository.begin(); it != mainRepository.end();) {
        KCResourceFile* file = it->second;
        file->releaseRequested = true;
        if (!file->loaded) {
            if (lastFound == file) lastFound = nullptr;
            file->FreeBytes();
            delete file;
            it = mainRepository.erase(it);
        } else {
            ++it;
        }
    }
    return mainRepository.empty();
}

bool KCResourceManager::UnmountRepository(const std::string& name) {
    Guard guard(Lock());
    KCRepository* repo = FindRepository(name);
    if (repo) {
        if (lastFound && lastFound->repositoryName == name) lastFound = nullptr;
        if (repo->RequestUnmount()) {
            repositories.remove(repo);
            delete repo;
        }
    }
    return true;
}

// ---- manager: releasing and collecting -----------------------------------------------

bool KCResourceManager::ReleaseByData(void* data) {
    Guard guard(Lock());
    KCResourceFile* file = FindByData(data);
    if (!file) return false;
    return --file->useCount <= 0;
}

bool KCResourceManager::ReleaseDocument(pugi::xml_document* document) {
    Guard guard(Lock()); return ReleaseByData(document); }

bool KCResourceManager::ReleaseTexture(KCTexture* texture) {
    Guard guard(Lock());
    if (!texture || (g_pRender && texture == g_pRender->GetDefaultTexture())) return false;
    return ReleaseByData(texture);
}

int32_t KCResourceManager::CollectGarbage() {
    Guard guard(Lock());
    int32_t count = 0;
    for (auto it = repositories.begin(); it != repositories.end();) {
        KCRepository* repo = *it;
        count += repo->FreeUnused();
        // A pending unmount finishes once nothing of the repository is loaded.
        // (lastFound is compared before RequestUnmount deletes the records.)
        if (repo->unmountRequested && lastFound && lastFound->repositoryName == repo->name) lastFound = nullptr;
        if (repo->unmountRequested && repo->RequestUnmount()) {
            delete repo;
            it = repositories.erase(it);
        } else {
            ++it;
        }
    }
    return count + CollectMain();
}

int32_t KCResourceManager::CollectMain() {
    Guard guard(Lock());
    int32_t count = 0;
    for (auto it = mainRepository.begin(); it != mainRepository.end();) {
        KCResourceFile* file = it->second;
        if (file->useCount > 0) {
            ++it;
            continue;
        }
        file->Free();
        ++count;
        if (file->releaseRequested) {
            if (lastFound == file) lastFound = nullptr;
            delete file;
            it = mainRepository.erase(it);
        } else {
            ++it;
        }
    }
    return count;
}

KCDocumentRef ResourceDocument(const std::string& name) {
    return g_pResourceManager ? g_pResourceManager->HoldDocument(name) : KCDocumentRef();
}

KCTextureRef ResourceTexture(const std::string& name) {
    return g_pResourceManager ? g_pResourceManager->HoldTexture(name) : KCTextureRef();
}

int ReleaseResourceData(void* data) {
    Guard guard(KCResourceManager::Lock());
    if (!g_pResourceManager) return 0;
    KCResourceFile* file = g_pResourceManager->FindByData(data);
    if (!file) return 0;
    switch (file->Kind()) {
    case KCResourceKind::Texture: g_pResourceManager->ReleaseTexture(static_cast<KCTexture*>(data)); break;
    case KCResourceKind::XmlDocument: g_pResourceManager->ReleaseDocument(static_cast<pugi::xml_document*>(data)); break;
    case KCResourceKind::LentBytes:
        if (--file->useCount < 1) ++g_pResourceManager->pendingFree;
        break;
    default: break;
    }
    return 0;
}
