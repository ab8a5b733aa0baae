/*
 * Carries a profile to and from two forms: an XML element with its progress records, and a compact
 * byte stream without them. Both readers overwrite the plain fields but only add to the maps, so
 * they expect a freshly made profile. The stream holds no field names or version mark, so its
 * writer and reader must go through the same fields in the same order.
 */
#include "game/app/Player.h"

#include <cstdio>
#include <cstring>

#include "engine/core/TextUtils.h"

namespace {

// A missing list is a null node with no children, so nothing is read. Names already in the map win
// too, and a record without a name goes under the empty key.
void LoadRecords(pugi::xml_node list, std::map<std::string, KCPropertyMap>& records) {
    for (pugi::xml_node child = list.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string key = child.attribute("name").as_string();
        if (records.count(key)) continue;  // the first record of a name stays
        records[key].LoadXml(child);
    }
}

void SaveRecords(pugi::xml_node parent, const char* listName, const char* recordName,
                 const std::map<std::string, KCPropertyMap>& records) {
    if (records.empty()) return;
    pugi::xml_node list = parent.append_child(listName);
    for (const auto& [key, record] : records) {
        pugi::xml_node node = list.append_child(recordName);
        node.append_attribute("name") = key.c_str();
        record.SaveXml(node);
    }
}

}  // namespace

// Gives six significant digits: 0.7f widens to about 0.699999988 and comes out as 0.7.
std::string FormatG(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void KCPlayer::LoadXml(pugi::xml_node element) {
    name = Utf8ToWide(element.attribute("name").as_string());
    soundVolume = element.attribute("sound_volume").as_float();
    musicVolume = element.attribute("music_volume").as_float();
    passedTutorial = element.attribute("passed_tutorial").as_bool();
    gameCursor = element.attribute("game_cursor").as_bool();
    if (pugi::xml_node list = element.child("playeritems")) {
        // From the first "item" on, every following element is an item.
        for (pugi::xml_node item = list.child("item"); item; item = item.next_sibling()) {
            if (item.type() != pugi::node_element) continue;
            // Of two items with one name the later count stays, the reverse of LoadRecords, where
            // the first record does.
            items[item.attribute("name").as_string()] = item.attribute("count").as_int();
        }
    }
    LoadRecords(element.child("levels"), levels);
    LoadRecords(element.child("packs"), packs);
}

// Appends without looking for what is there, so the element must be new; a second call on it would
// repeat the attributes and lists.
void KCPlayer::SaveXml(pugi::xml_node element) const {
    element.append_attribute("name") = GetNameUtf8().c_str();
    element.append_attribute("sound_volume") = FormatG(soundVolume).c_str();
    element.append_attribute("music_volume") = FormatG(musicVolume).c_str();
    element.append_attribute("passed_tutorial") = passedTutorial ? "true" : "false";
    element.append_attribute("game_cursor") = gameCursor ? "true" : "false";
    pugi::xml_node list = element.append_child("playeritems");
    for (const auto& [item, count] : items) {
        pugi::xml_node node = list.append_child("item");
        node.append_attribute("name") = item.c_str();
        node.append_attribute("count") = count;
    }
    SaveRecords(element, "levels", "level", levels);
    SaveRecords(element, "packs", "pack", packs);
}

std::string KCPlayer::GetNameUtf8() const { return WideToUtf8(name); }

int KCPlayer::GetItemCount(const std::string& item) const {
    const auto it = items.find(item);
    return it == items.end() ? 0 : it->second;
}

void KCPlayer::SetPackRecord(const std::string& pack, const KCPropertyMap& record) { packs[pack] = record; }

void KCPlayer::SetLevelRecord(const std::string& level, const KCPropertyMap& record) { levels[level] = record; }

void KCPlayer::WriteU32(std::ostream& out, uint32_t value) {
    // Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01.
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 24)};
    if (out) out.write(bytes, 4);
}

uint32_t KCPlayer::ReadU32(std::istream& in) {
    unsigned char bytes[4] = {};
    if (in) in.read(reinterpret_cast<char*>(bytes), 4);
    // Zero is also a valid value, so callers tell a failed read by the stream's state, not by the
    // answer.
    if (!in) return 0;
    // Bytes promote to int, and 0x80 or more shifted by 24 would reach its sign bit, hence the
    // cast for the top one.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void KCPlayer::WriteText(std::ostream& out, const std::string& text) {
    WriteU32(out, static_cast<uint32_t>(text.size()));
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string KCPlayer::ReadText(std::istream& in) {
    const uint32_t length = ReadU32(in);
    if (!in) return {};
    // Tested before the string is allocated, so a damaged length cannot ask for gigabytes; exactly
    // 1048576 bytes still pass. The failbit stops the caller's later steps just as a short read
    // would.
    if (length > kMaxStreamText) {
        in.setstate(std::ios::failbit);
        return {};
    }
    std::string text(length, '\0');
    in.read(text.data(), length);
    if (!in) return {};
    return text;
}

void KCPlayer::WriteBinary(std::ostream& out) const {
    WriteText(out, GetNameUtf8());
    uint32_t bits;
    static_assert(sizeof bits == sizeof soundVolume);
    std::memcpy(&bits, &soundVolume, 4);
    WriteU32(out, bits);
    std::memcpy(&bits, &musicVolume, 4);
    WriteU32(out, bits);
    const char flags[2] = {static_cast<char>(passedTutorial), static_cast<char>(gameCursor)};
    if (out) out.write(flags, 2);
    WriteU32(out, static_cast<uint32_t>(items.size()));
    for (const auto& [item, count] : items) {
        WriteText(out, item);
        WriteU32(out, static_cast<uint32_t>(count));
    }
}

// Answers nothing, so callers must look at the stream. A failure part way keeps the fields and
// items already stored and leaves the rest as they were.
void KCPlayer::ReadBinary(std::istream& in) {
    const std::string text = ReadText(in);
    if (!in) return;
    name = Utf8ToWide(text);
    uint32_t bits = ReadU32(in);
    if (!in) return;
    std::memcpy(&soundVolume, &bits, 4);
    bits = ReadU32(in);
    if (!in) return;
    std::memcpy(&musicVolume, &bits, 4);
    char flags[2] = {};
    in.read(flags, 2);
    if (!in) return;
    passedTutorial = flags[0] != 0;
    gameCursor = flags[1] != 0;
    const uint32_t n = ReadU32(in);
    for (uint32_t i = 0; i < n && in; ++i) {
        std::string item = ReadText(in);
        const uint32_t count = ReadU32(in);
        // Both reads are judged before storing, so an item cut off after its name is not kept with
        // a count of 0.
        if (!in) return;
        items[item] = static_cast<int>(count);
    }
}
