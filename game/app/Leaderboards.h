#pragma once
// The game's leaderboard names ("Score", "Stars") mapped to the identifiers
// an outside leaderboard service uses, read from the edition's leaderboards
// file. Nothing in this program sends a score; the game only looks the
// identifiers up.
#include <map>
#include <string>

#include <pugixml.hpp>

class KCLeaderboards {
public:
    KCLeaderboards() = default;
    KCLeaderboards(const KCLeaderboards&) = delete;
    KCLeaderboards& operator=(const KCLeaderboards&) = delete;

    // Reads the file (a resource name); a missing or unreadable file ends
    // the program through the fatal loading error naming it. True.
    bool Load(const std::string& fileName);
    // The children of the document's first element with both "name" and
    // "leaderboard_id"; a name already present keeps its first identifier.
    void Read(const pugi::xml_document& document);

    // The identifier, or the empty text when the name has none.
    std::string GetId(const std::string& name) const;
    const std::map<std::string, std::string>& Entries() const { return m_ids; }

private:
    std::map<std::string, std::string> m_ids;
};
