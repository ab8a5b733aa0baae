#pragma once
// The localised texts: a table read from the "strings.xml" workbook of the
// current language, and the manager that mounts the language folder.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/resources/ResourceRef.h"

struct KCStringEntry {
    int32_t id = 0;  // the row's number, from 1
    std::string key = "Value not loaded";
    std::string text = "Value not loaded";
};

class KCStringTable {
public:
    std::vector<KCStringEntry> entries;  // in row order
    int32_t entryCount = 0;
    int32_t keyColumn = 1;    // 1-based cell positions
    int32_t valueColumn = 2;

    // Reads firstRow and its following siblings, one entry each. Cells are
    // counted by position among the row's elements, except that a cell in the
    // spreadsheet namespace with "ss:Index" sits at that column (office suites
    // leave empty cells out) and one with "ss:MergeAcross" covers that many
    // more columns.
    void Load(pugi::xml_node firstRow);
    // The rows of the workbook's first worksheet (Workbook/Worksheet/Table/Row),
    // the elements matched by local name in no namespace or in the spreadsheet
    // namespace under any prefix.
    void LoadWorkbook(const pugi::xml_document& document);
    // The text of the first row with exactly that key; the key itself when
    // no row has it. A copy: the key may be a temporary of the caller's.
    std::string Find(const std::string& key) const;
    std::u16string GetText(const std::string& key) const;
    std::u16string GetTextByString(const std::string& key) const;
    void Clear();

private:
    std::unordered_map<std::string, std::size_t> m_index;  // key -> first row
};

class KCLanguageManager {
public:
    std::string defaultLanguage;
    std::string fallbackLanguage;
    std::string currentLanguage;  // empty while none is mounted
    std::string folderPrefix;     // the game sets "data/"
    std::string productId;
    KCDocumentRef document;  // the cached "strings.xml"

    KCLanguageManager() = default;
    ~KCLanguageManager();
    KCLanguageManager(const KCLanguageManager&) = delete;
    KCLanguageManager& operator=(const KCLanguageManager&) = delete;

    // Mounts the language's folder (empty = the default language) unless it
    // is current, and answers its "strings.xml"; none when it is missing or
    // does not parse.
    pugi::xml_document* SelectLanguage(const std::string& language);
    // The language, else the default, else the fallback language.
    void MountLanguage(const std::string& language);
    // False when prefix + language is not a safe name below the Resources
    // folder or does not exist there (a folder or an archive).
    bool TryMount(const std::string& language);
    void UnmountLanguage();
    std::string LanguagePath(const std::string& language) const { return folderPrefix + language; }
};
