// Fuzzes the string table on arbitrary "strings.xml" workbooks. The input is
// accepted when it parses and the table reads a row from it.
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "engine/resources/StringTable.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default, pugi::encoding_auto)) return false;
    KCStringTable table;
    table.LoadWorkbook(doc);
    // Find answers the first row's text of a key, or the key itself.
    auto expected = [&](const std::string& key) -> const std::string& {
        for (const KCStringEntry& entry : table.entries)
            if (entry.key == key) return entry.text;
        return key;
    };
    const std::string absent = "no such key";
    for (const std::string* key : {&absent, table.entries.empty() ? &absent : &table.entries.back().key}) {
        if (table.Find(*key) != expected(*key)) __builtin_trap();
        table.GetText(*key);
    }
    if (table.entryCount != int32_t(table.entries.size())) __builtin_trap();
    return !table.entries.empty();
}
