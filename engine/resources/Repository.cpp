#include "engine/resources/Repository.h"

#include "engine/resources/ResourceManager.h"

KCResourceFile* KCRepository::Find(const std::string& resourceName) const {
    auto it = entries.find(resourceName);
    return it == entries.end() ? nullptr : it->second;
}

KCResourceFile* KCRepository::FindByData(const void* data) const {
    if (!data) return nullptr;
    for (const auto& entry : entries)
        if (entry.second->Data() == data) return entry.second;
    return nullptr;
}

bool KCRepository::RequestUnmount() {
    unmountRequested = true;
    // Every entry is marked, so that a later collection knows what to drop;
    // the walk does not stop at the first loaded one.
    bool anyLoaded = false;
    for (auto& entry : entries) {
        entry.second->releaseRequested = true;
        if (entry.second->loaded) anyLoaded = true;
    }
    if (anyLoaded) return false;
    DeleteEntries();
    return true;
}

int KCRepository::FreeUnused() {
    int count = 0;
    for (auto& entry : entries) {
        KCResourceFile* file = entry.second;
        if (file->useCount <= 0) {
            file->Free();
            ++count;
        }
    }
    return count;
}

void KCRepository::DeleteEntries() {
    for (auto& entry : entries) delete entry.second;
    entries.clear();
}
