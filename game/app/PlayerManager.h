#pragma once
// All player profiles, the current one, and the file "players.xml" in the
// per-user folder that keeps them between runs.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/SafeFile.h"
#include "game/app/Player.h"

class KCGameContext;
class KCPlayerManager;
class gcPlayer;

// The game object hears of the manager's changes through this.
class KIPlayerManagerDelegate {
public:
    virtual ~KIPlayerManagerDelegate() = default;
    virtual void OnCurrentPlayerChanged(KCPlayerManager* manager, KCPlayer* player) = 0;
    virtual void OnPlayersLoaded(KCPlayerManager* manager) = 0;
};

class KCPlayerManager {
public:
    // The file name inside the per-user folder.
    static constexpr const char* kFileName = "players.xml";

    KCPlayer* currentPlayer = nullptr;
    std::vector<std::unique_ptr<KCPlayer>> players;  // list order; names unique
    KIPlayerManagerDelegate* delegate = nullptr;     // not owned
    // The profile new players start from; when set, every profile read is
    // held to the ranges the game can use, with the template's values in
    // place of what reads wrong (not owned).
    const gcPlayer* profileTemplate = nullptr;
    // The largest count of each item the shop sells: with the template's
    // counts, the range each item count read is held to.
    std::map<std::string, int32_t> largestSold;

    KCPlayerManager() = default;
    KCPlayerManager(const KCPlayerManager&) = delete;
    KCPlayerManager& operator=(const KCPlayerManager&) = delete;

    // Reads folder + "players.xml" (folder ends with a separator). A file
    // that does not parse, or whose root is not "Players", is set aside and
    // its backup read in its place. Every profile gets a name of its own
    // (gcNameProfiles) and the file's current player stays current.
    // Answers whether profiles were read; the delegate hears that loading
    // ended either way.
    bool Load(const std::string& folder);
    // Writes every profile through the safe writer. Refused (false, reported)
    // while the profiles have not been read, so that a failed or unfinished
    // start never replaces the file, and while what the read left in place
    // is still there (KCSafeFile::MaySaveAfter); false too when the write
    // fails.
    bool Save(const std::string& folder);
    // The document Save writes, as bytes (byte-order mark, declaration, tabs).
    std::string Serialise() const;
    // Parses a document as Load does, into this manager (no file, no
    // delegate call for loading); false when it does not parse.
    bool ReadDocument(const std::string& bytes);

    // True once Load has finished and left nothing in place: the file was
    // read, was missing (first run) or has been set aside, so a save cannot
    // lose anything.
    bool IsLoaded() const { return m_loaded && !m_read.LeftInPlace(); }
    // For a manager filled without a file (tests, tools).
    void MarkLoaded() { m_loaded = true; }

    KCPlayer* FindPlayer(const std::u16string& name) const;
    // No profile has exactly this name.
    bool IsNameFree(const std::u16string& name) const { return FindPlayer(name) == nullptr; }
    bool SelectByName(const std::u16string& name);
    bool SelectPlayer(KCPlayer* player);
    bool RemovePlayer(const std::u16string& name);
    std::vector<std::u16string> GetPlayerNames() const;
    // Appends a profile; false (and the profile deleted) when its name is taken.
    bool AddPlayer(std::unique_ptr<KCPlayer> player);
    void Clear();

private:
    void ReadParsed(const pugi::xml_document& doc);

    // Set by Load (the loader thread) before m_loaded, which a save reads
    // first.
    KCSafeFile::ReadResult m_read;
    std::atomic<bool> m_loaded {false};
    std::string m_source = "players document";  // the file named in what is reported
};

// Gives the game context its player manager (once; a second call keeps the
// first). The application calls it when it builds the context.
KCPlayerManager& InstallPlayerManager(KCGameContext& context);
