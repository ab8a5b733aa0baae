#include "engine/resources/ResourceManager.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/platform/Render.h"
#include "engine/platform/Sound.h"
#include "engine/platform/Thread.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/Paths.h"
#include "engine/resources/Repository.h"
#include "engine/resources/ResourceHooks.h"

namespace fs = std::filesystem;

// ---- records -----------------------------------------------------------------

KCResourceFile* NewResourceFile(const std::string& name) {
    KCResourceFile* file = new KCResourceFile;
    file->name = name;
    return file;
}

pugi::xml_document* KCResourceFile::LoadXml() {
    if (loaded) return kind == KCResourceKind::XmlDocument ? static_cast<pugi::xml_document*>(data) : nullptr;
    if (KCPaths::ReadResource(*this) != 1) return nullptr;
    // All size bytes: the parser ends a document at a folder file's
    // terminating zero, while the last byte of an archive member is data
    // (the high byte of a UTF-16LE document's last character).
    auto* doc = new pugi::xml_document;
    pugi::xml_parse_result parsed = doc->load_buffer(data, std::size_t(size), pugi::parse_default, pugi::encoding_auto);
    FreeBytes();
    data = nullptr;
    size = 0;
    if (!parsed) {
        delete doc;
        return nullptr;
    }
    data = doc;
    kind = KCResourceKind::XmlDocument;
    loaded = true;
    useCount = 0;
    return doc;
}

KCTexture* KCResourceFile::LoadTexture() {
    if (!g_pRender) return nullptr;
    if (loaded) return kind == KCResourceKind::Texture ? static_cast<KCTexture*>(data) : g_pRender->GetDefaultTexture();
    if (KCPaths::ReadResource(*this) != 1) return g_pRender->GetDefaultTexture();
    // The renderer answers its default texture for an image it cannot decode.
    KCTexture* texture = g_pRender->LoadTextureMemory(data, size);
    FreeBytes();
    data = texture;
    size = 0;
    kind = KCResourceKind::Texture;
    loaded = true;
    return texture;
}

KCSound* KCResourceFile::LoadSound(int bufferCount, bool streamed) {
    if (!g_pSoundSystem) return nullptr;
    if (loaded) return kind == KCResourceKind::Sound ? static_cast<KCSound*>(data) : nullptr;
    if (KCPaths::ReadResource(*this) != 1) return nullptr;
    KCSound* sound = g_pSoundSystem->CreateSound(data, size, bufferCount, streamed);
    if (!sound) {
        FreeBytes();
        data = nullptr;
        size = 0;
        return nullptr;
    }
    soundBytes = data;  // kept by the sound until it is destroyed
    data = sound;
    kind = KCResourceKind::Sound;
    loaded = true;
    return sound;
}

bool KCResourceFile::Free() {
    if (useCount > 0) return false;
    if (loaded) {
        switch (kind) {
        case KCResourceKind::XmlDocument: delete static_cast<pugi::xml_document*>(data); break;
        case KCResourceKind::Texture:
            // A renderer that is gone took its textures with it; the default
            // texture is never destroyed.
            if (g_pRender && data != g_pRender->GetDefaultTexture()) g_pRender->ReleaseTexture(static_cast<KCTexture*>(data));
            break;
        case KCResourceKind::Sound:
            // A sound system that is gone destroyed its sounds, not their bytes.
            if (g_pSoundSystem) {
                std::lock_guard<KCSoundLock> lock(g_SoundLock);
                KCSound* sound = static_cast<KCSound*>(data);
                sound->Stop();
                sound->TakeData();
                g_pSoundSystem->DestroySound(sound);
            }
            std::free(soundBytes);
            soundBytes = nullptr;
            break;
        case KCResourceKind::Bytes:
        case KCResourceKind::LentBytes: std::free(data); break;
        default: break;
        }
    } else {
        FreeBytes();
    }
    kind = KCResourceKind::None;
    size = 0;
    useCount = 0;
    data = nullptr;
    loaded = false;
    return true;
}

void KCResourceFile::FreeBytes() {
    if (kind == KCResourceKind::Bytes || kind == KCResourceKind::LentBytes) {
        std::free(data);
        data = nullptr;
        kind = KCResourceKind::None;
    }
}

// ---- manager: lookup ---------------------------------------------------------------

KCResourceManager::~KCResourceManager() {
    // Loaded data are freed and every record deleted, so that the process
    // leaves nothing behind; textures and sounds only while their system
    // still exists (it frees them itself otherwise).
    auto drop = [](KCResourceFile* file) {
        file->useCount = 0;
        file->Free();
        delete file;
    };
    for (auto& entry : mainRepository) drop(entry.second);
    mainRepository.clear();
    for (KCRepository* repo : repositories) {
        for (auto& entry : repo->entries) drop(entry.second);
        repo->entries.clear();
        delete repo;
    }
    repositories.clear();
}

KCResourceFile* KCResourceManager::Get(const std::string& name) {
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
    auto it = mainRepository.find(name);
    if (it != mainRepository.end()) return it->second;
    for (KCRepository* repo : repositories) {
        if (repo->unmountRequested) continue;
        if (KCResourceFile* file = repo->Find(name)) return file;
    }
    return nullptr;
}

KCResourceFile* KCResourceManager::FindByData(const void* data) {
    if (!data) return nullptr;
    for (auto& entry : mainRepository)
        if (entry.second->data == data) return entry.second;
    for (KCRepository* repo : repositories)
        if (KCResourceFile* file = repo->FindByData(data)) return file;
    return nullptr;
}

KCRepository* KCResourceManager::FindRepository(const std::string& name) {
    for (KCRepository* repo : repositories)
        if (repo->name == name) return repo;
    return nullptr;
}

// ---- manager: mounting -------------------------------------------------------------

int32_t KCResourceManager::Mount(const char* name) {
    if (!name || !g_pResourceManager) return -1;
    if (!*name) return g_pResourceManager->MountMain() ? 1 : 0;
    return g_pResourceManager->MountRepository(name);
}

bool KCResourceManager::Unmount(const char* name) {
    if (!name || !g_pResourceManager) return true;
    if (!*name) return g_pResourceManager->UnmountMain();
    return g_pResourceManager->UnmountRepository(name);
}

bool KCResourceManager::MountMain() {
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
    FireResourcesReadyHook();
    return true;
}

int32_t KCResourceManager::MountRepository(const std::string& name) {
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
        return added || revived ? 1 : -110;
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
    KCResourceFile* file = FindByData(data);
    if (!file) return false;
    return --file->useCount <= 0;
}

bool KCResourceManager::ReleaseDocument(pugi::xml_document* document) { return ReleaseByData(document); }

bool KCResourceManager::ReleaseTexture(KCTexture* texture) {
    if (!texture || (g_pRender && texture == g_pRender->GetDefaultTexture())) return false;
    return ReleaseByData(texture);
}

int32_t KCResourceManager::CollectGarbage() {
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

int ReleaseResourceData(void* data) {
    if (!g_pResourceManager) return 0;
    KCResourceFile* file = g_pResourceManager->FindByData(data);
    if (!file) return 0;
    switch (file->kind) {
    case KCResourceKind::Texture: g_pResourceManager->ReleaseTexture(static_cast<KCTexture*>(data)); break;
    case KCResourceKind::XmlDocument: g_pResourceManager->ReleaseDocument(static_cast<pugi::xml_document*>(data)); break;
    case KCResourceKind::LentBytes:
        if (--file->useCount < 1) ++g_pResourceManager->pendingFree;
        break;
    default: break;
    }
    return 0;
}
