#pragma once
// One person's profile: name, volumes, two flags, owned shop items and the
// saved progress of packs and levels, kept in "players.xml".
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Property.h"

class KCPlayer {
public:
    std::map<std::string, int> items;             // owned count by shop item name
    std::map<std::string, KCPropertyMap> packs;   // progress by pack name
    std::map<std::string, KCPropertyMap> levels;  // progress by level name
    std::u16string name;                          // the profile's identity
    float soundVolume = 50.0f;
    float musicVolume = 50.0f;
    bool passedTutorial = false;
    bool gameCursor = true;

    KCPlayer() = default;
    KCPlayer(const KCPlayer&) = default;
    KCPlayer& operator=(const KCPlayer&) = default;
    virtual ~KCPlayer() = default;

    // Attributes missing from the element read as the empty name, 0 volumes
    // and false flags. Names that are not valid UTF-8 read with U+FFFD.
    virtual void LoadXml(pugi::xml_node element);
    virtual void SaveXml(pugi::xml_node element) const;
    // The byte-stream form: name, volumes, flags and items, no records.
    // Each step runs only while the stream is good; a length beyond
    // kMaxStreamText stops the read.
    virtual void ReadBinary(std::istream& in);
    virtual void WriteBinary(std::ostream& out) const;

    // Called by the player manager each time this profile becomes current.
    virtual void OnBecameCurrent() {}

    std::string GetNameUtf8() const;
    int GetItemCount(const std::string& item) const;
    // Insert a copy under the name, or give the existing record the map's
    // entries.
    void SetPackRecord(const std::string& pack, const KCPropertyMap& record);
    void SetLevelRecord(const std::string& level, const KCPropertyMap& record);

    static constexpr uint32_t kMaxStreamText = 1u << 20;

protected:
    // Helpers for the byte-stream form, shared with the game's profile.
    static void WriteU32(std::ostream& out, uint32_t value);
    static uint32_t ReadU32(std::istream& in);
    static void WriteText(std::ostream& out, const std::string& text);
    static std::string ReadText(std::istream& in);
};

// Text written by "%g", in the "C" locale.
std::string FormatG(double value);
