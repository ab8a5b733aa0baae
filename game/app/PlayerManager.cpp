/*
 * Holds the profiles in a list and moves them between memory and one XML file. Load hands the
 * parsed document to ReadParsed, which builds, checks, names and adds the profiles and picks the
 * current one; Save writes the whole list, but refuses until m_loaded is set. The current profile
 * is a plain pointer to one the list owns, so whatever removes that profile must reset it.
 */
#include "game/app/PlayerManager.h"

#include <cstdio>
#include <cstring>

#include "engine/engine/GameContext.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/Paths.h"
#include "engine/resources/SafeFile.h"
#include "engine/resources/UserFile.h"
#include "game/app/FileNotices.h"
#include "game/app/GamePlayer.h"
#include "game/app/ProfileCheck.h"

namespace {

// What the players file keeps, as the player is told of it.
constexpr const char* kWhat = "saved profiles";

struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

// Only a "Players" document is a players file: any other document in its
// place is set aside like a broken one, rather than read as profiles and
// then saved over.
bool Parse(pugi::xml_document& doc, const std::string& bytes) {
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    return parsed && std::strcmp(doc.document_element().name(), "Players") == 0;
}

}  // namespace

std::string KCPlayerManager::Serialise() const {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Players");
    root.append_attribute("current") = currentPlayer ? currentPlayer->GetNameUtf8().c_str() : "";
    for (const auto& player : players) player->SaveXml(root.append_child("player"));
    StringWriter writer;
    doc.save(writer, "\t", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf8);
    return writer.bytes;
}

// A failed parse leaves the manager as it was. A successful one adds to the profiles already held,
// and a delegate hears OnPlayersLoaded from ReadParsed.
bool KCPlayerManager::ReadDocument(const std::string& bytes) {
    pugi::xml_document doc;
    if (!Parse(doc, bytes)) return false;
    ReadParsed(doc);
    return true;
}

void KCPlayerManager::ReadParsed(const pugi::xml_document& doc) {
    const pugi::xml_node root = doc.document_element();
    const std::string current = root.attribute("current").as_string();
    std::vector<gcReadProfile> read;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        auto player = std::make_unique<gcPlayer>();
        player->LoadXml(child);
        // Runs while the element is at hand, because it judges the file's own text, and before
        // naming, because it may cut a name and so make two alike.
        if (profileTemplate) gcHoldProfileToRange(*player, child, *profileTemplate, largestSold, m_source);
        read.push_back({std::move(player), child.attribute("name").as_string()});
    }
    const std::vector<std::u16string> names = GetPlayerNames();
    std::u16string currentName = gcNameProfiles(read, {names.begin(), names.end()}, current, m_source);
    // A current name the file's profiles do not give may still be the name
    // one of them is known by.
    if (currentName.empty()) currentName = Utf8ToWide(current);
    for (gcReadProfile& p : read) {
        players.push_back(std::move(p.player));
        // The first profile in an empty manager becomes current, so there is one even if the
        // file's choice is not found. A found choice replaces it below.
        if (players.size() == 1) SelectPlayer(players.front().get());
    }
    // Set before the delegate is called, so a save made from OnPlayersLoaded is not refused as too
    // early.
    m_loaded = true;
    if (delegate) delegate->OnPlayersLoaded(this);
    if (!currentName.empty()) SelectByName(currentName);
}

bool KCPlayerManager::Load(const std::string& folder) {
    const std::string path = folder + kFileName;
    m_source = path;
    pugi::xml_document probe;
    // The check parses into probe, and that document is used below, so the bytes need no second
    // parse here.
    KCSafeFile::ReadResult read =
        KCSafeFile::Read(path, [&probe](const std::string& bytes) { return Parse(probe, bytes); },
                         gcFileNotices::Instance().NoteBeforeSetAside(kWhat, path));
    gcFileNotices::Instance().NoteRead(kWhat, path, read);
    // What the read left in place is kept from the saves (MaySaveAfter);
    // its bytes are in the parsed document.
    read.data = std::string();
    m_read = read;
    // Nothing could be read: that still ends the load and sets m_loaded, but the list and the
    // current profile stay untouched.
    if (read.source == KCSafeFile::Source::kNone) {
        m_loaded = true;
        if (delegate) delegate->OnPlayersLoaded(this);
        return false;
    }
    ReadParsed(probe);
    return true;
}

bool KCPlayerManager::Save(const std::string& folder) {
    const std::string path = folder + kFileName;
    if (!m_loaded) {
        KCUserFile::Report(path, "not saved, the profiles were not read from a file that can be replaced; it is left "
                                 "as it is");
        return false;
    }
    if (!KCSafeFile::MaySaveAfter(path, m_read)) return false;
    if (!folder.empty()) CreateDirectoryPath(folder);
    std::string why;
    int code = 0;
    if (KCSafeFile::Write(path, Serialise(), &why, &code)) return true;
    gcFileNotices::Instance().SaveFailed(path, code, why);
    return false;
}

// Compares exactly, so "Ann" and "ann" are two profiles. The pointer survives growth of the list,
// which moves only the owners, but not the profile's removal.
KCPlayer* KCPlayerManager::FindPlayer(const std::u16string& name) const {
    for (const auto& player : players)
        if (player->name == name) return player.get();
    return nullptr;
}

bool KCPlayerManager::SelectByName(const std::u16string& name) {
    KCPlayer* player = FindPlayer(name);
    if (!player) return false;
    // Assigned first, so both callbacks find the new current profile in place. Choosing the one
    // already current calls them again.
    currentPlayer = player;
    player->OnBecameCurrent();
    if (delegate) delegate->OnCurrentPlayerChanged(this, player);
    return true;
}

// Goes by name, so a pointer from elsewhere selects the listed profile of that name, if there is
// one.
bool KCPlayerManager::SelectPlayer(KCPlayer* player) { return player && SelectByName(player->name); }

bool KCPlayerManager::RemovePlayer(const std::u16string& name) {
    for (auto it = players.begin(); it != players.end(); ++it) {
        if ((*it)->name != name) continue;
        // Must come before the erase, which deletes the profile. No other is chosen and the
        // delegate is not told, so selecting the next is left to the caller.
        if (currentPlayer == it->get()) currentPlayer = nullptr;
        players.erase(it);
        return true;
    }
    return false;
}

std::vector<std::u16string> KCPlayerManager::GetPlayerNames() const {
    std::vector<std::u16string> names;
    names.reserve(players.size());
    for (const auto& player : players) names.push_back(player->name);
    return names;
}

bool KCPlayerManager::AddPlayer(std::unique_ptr<KCPlayer> player) {
    if (!player || FindPlayer(player->name)) return false;
    players.push_back(std::move(player));
    return true;
}

// Leaves m_loaded alone, so a Save after a finished load and a Clear can write a file without
// profiles.
void KCPlayerManager::Clear() {
    currentPlayer = nullptr;
    players.clear();
}

KCPlayerManager& InstallPlayerManager(KCGameContext& context) {
    if (!context.playerManager) context.playerManager = KCMakeService<KCPlayerManager>();
    return *context.playerManager;
}
