#include "engine/resources/StringTable.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"

namespace {

// The first text of the cell's first child element (its data element).
std::string CellText(pugi::xml_node cell) {
    for (pugi::xml_node child = cell.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return child.child_value();
    return std::string();
}

}  // namespace

void KCStringTable::Load(pugi::xml_node firstRow) {
    for (pugi::xml_node row = firstRow; row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element) continue;
        KCStringEntry entry;
        entry.id = int32_t(entries.size()) + 1;
        int32_t column = 0;
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element) continue;
            ++column;
            if (column == keyColumn) entry.key = CellText(cell);
            if (column == valueColumn) entry.text = CellText(cell);
        }
        m_index.emplace(entry.key, entries.size());
        entries.push_back(std::move(entry));
    }
    entryCount = int32_t(entries.size());
}

void KCStringTable::LoadWorkbook(const pugi::xml_document& document) {
    pugi::xml_node row = document.child("Workbook").child("Worksheet").child("Table").child("Row");
    if (row) Load(row);
}

std::string KCStringTable::Find(const std::string& key) const {
    auto it = m_index.find(key);
    return it == m_index.end() ? key : entries[it->second].text;
}

std::u16string KCStringTable::GetText(const std::string& key) const { return Utf8ToWide(Find(key)); }

std::u16string KCStringTable::GetTextByString(const std::string& key) const { return GetText(key); }

void KCStringTable::Clear() {
    entries.clear();
    m_index.clear();
    entryCount = 0;
}

// ---- language manager ---------------------------------------------------------------

KCLanguageManager::~KCLanguageManager() { UnmountLanguage(); }

pugi::xml_document* KCLanguageManager::SelectLanguage(const std::string& language) {
    const std::string& wanted = language.empty() ? defaultLanguage : language;
    if (wanted != currentLanguage) {
        UnmountLanguage();
        MountLanguage(wanted);
    }
    if (!document && g_pResourceManager) {
        if (KCResourceFile* file = g_pResourceManager->Get("strings.xml")) {
            document = file->LoadXml();
            if (document) ++file->useCount;
        }
    }
    return document;
}

void KCLanguageManager::MountLanguage(const std::string& language) {
    if (!TryMount(language) && !TryMount(defaultLanguage)) TryMount(fallbackLanguage);
}

bool KCLanguageManager::TryMount(const std::string& language) {
    if (language.empty()) return false;
    const std::string path = LanguagePath(language);
    // Language names come from settings: nothing outside the Resources folder.
    if (!IsSafeResourceName(path)) return false;
    // A folder or an archive: whatever a repository can be.
    std::error_code ec;
    if (!std::filesystem::exists(KCPaths::Instance().resources + path, ec)) return false;
    KCResourceManager::Mount(path);
    currentLanguage = language;
    return true;
}

void KCLanguageManager::UnmountLanguage() {
    if (currentLanguage.empty()) return;
    if (g_pResourceManager) {
        if (document) g_pResourceManager->ReleaseDocument(document);
        g_pResourceManager->CollectGarbage();
    }
    KCResourceManager::Unmount(LanguagePath(currentLanguage));
    currentLanguage.clear();
    document = nullptr;
}
