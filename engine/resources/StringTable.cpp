#include "engine/resources/StringTable.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"

namespace {

// Office suites write the workbook in this namespace, under whatever prefix
// they like ("ss:Worksheet" beside a default-namespace "Workbook").
constexpr const char* kSpreadsheetNamespace = "urn:schemas-microsoft-com:office:spreadsheet";

// The namespace a prefix stands for at this node: the nearest declaration on
// it or its ancestors. Null when the prefix is not declared (an unprefixed
// name then has no namespace at all).
const char* NamespaceOf(pugi::xml_node node, const std::string& prefix) {
    const std::string attribute = prefix.empty() ? std::string("xmlns") : "xmlns:" + prefix;
    for (; node; node = node.parent())
        if (pugi::xml_attribute declared = node.attribute(attribute.c_str())) return declared.value();
    return nullptr;
}

// The part of a qualified name before ':' (empty when none) and after it.
void SplitName(const char* qualified, std::string& prefix, std::string& local) {
    const std::string name = qualified;
    const std::size_t colon = name.find(':');
    prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    local = colon == std::string::npos ? name : name.substr(colon + 1);
}

// A workbook element: that local name, either in no namespace (a plain
// workbook) or in the spreadsheet namespace under any prefix.
bool IsWorkbookElement(pugi::xml_node node, const char* localName) {
    if (node.type() != pugi::node_element) return false;
    std::string prefix, local;
    SplitName(node.name(), prefix, local);
    if (local != localName) return false;
    const char* ns = NamespaceOf(node, prefix);
    if (!ns) return prefix.empty();
    return std::string(ns) == kSpreadsheetNamespace || (prefix.empty() && *ns == 0);
}

pugi::xml_node WorkbookChild(pugi::xml_node parent, const char* localName) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (IsWorkbookElement(child, localName)) return child;
    return pugi::xml_node();
}

// A positive whole number held by a spreadsheet-namespace attribute of the
// cell ("ss:Index", "ss:MergeAcross"); 0 when absent or not such a number.
int64_t SpreadsheetNumber(pugi::xml_node cell, const char* localName) {
    for (pugi::xml_attribute a = cell.first_attribute(); a; a = a.next_attribute()) {
        std::string prefix, local;
        SplitName(a.name(), prefix, local);
        // Attributes without a prefix are in no namespace, whatever the default.
        if (prefix.empty() || local != localName) continue;
        const char* ns = NamespaceOf(cell, prefix);
        if (!ns || std::string(ns) != kSpreadsheetNamespace) continue;
        const char* text = a.value();
        if (!*text) return 0;
        int64_t value = 0;
        for (; *text; ++text) {
            if (*text < '0' || *text > '9') return 0;
            value = value * 10 + (*text - '0');
            if (value > INT32_MAX) return 0;
        }
        return value;
    }
    return 0;
}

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
        // Cells follow one another, except that office suites leave empty
        // cells out and give the next one its column (ss:Index), and a merged
        // cell covers ss:MergeAcross more columns.
        int64_t next = 1;
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (cell.type() != pugi::node_element) continue;
            int64_t column = next;
            if (IsWorkbookElement(cell, "Cell")) {
                const int64_t index = SpreadsheetNumber(cell, "Index");
                if (index > column) column = index;  // an index cannot move backwards
                next = column + SpreadsheetNumber(cell, "MergeAcross") + 1;
            } else {
                next = column + 1;
            }
            if (column == keyColumn) entry.key = CellText(cell);
            if (column == valueColumn) entry.text = CellText(cell);
        }
        m_index.emplace(entry.key, entries.size());
        entries.push_back(std::move(entry));
    }
    entryCount = int32_t(entries.size());
}

void KCStringTable::LoadWorkbook(const pugi::xml_document& document) {
    pugi::xml_node row =
        WorkbookChild(WorkbookChild(WorkbookChild(WorkbookChild(document, "Workbook"), "Worksheet"), "Table"), "Row");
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
    if (!document) document = ResourceDocument("strings.xml");
    return document.get();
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
    document.Reset();
    if (g_pResourceManager) g_pResourceManager->CollectGarbage();
    KCResourceManager::Unmount(LanguagePath(currentLanguage));
    currentLanguage.clear();
}
