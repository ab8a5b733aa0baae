#pragma once
// One mounted repository: a sub-folder of the Resources folder (its files,
// one level deep) or a zip archive inside it (all its members).
#include <map>
#include <string>

class KCResourceFile;

class KCRepository {
public:
    std::string name;      // path relative to the Resources folder, "/" separated
    std::string password;  // the manager's archive password when it was created
    std::map<std::string, KCResourceFile*> entries;
    bool unmountRequested = false;

    KCRepository() = default;
    KCRepository(std::string repoName, std::string repoPassword)
        : name(std::move(repoName)), password(std::move(repoPassword)) {}
    // Entry records are not deleted here: DeleteEntries does that.
    ~KCRepository() = default;
    KCRepository(const KCRepository&) = delete;
    KCRepository& operator=(const KCRepository&) = delete;

    KCResourceFile* Find(const std::string& resourceName) const;
    // The first entry, in name order, whose loaded data is data.
    KCResourceFile* FindByData(const void* data) const;
    // Marks the repository and its entries for release; true (and the
    // entries deleted) when none of them holds loaded data.
    bool RequestUnmount();
    // Frees the data of every entry nobody uses; answers how many.
    int FreeUnused();
    void DeleteEntries();
};
