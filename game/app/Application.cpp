#include "game/app/Application.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <pugixml.hpp>

#include "engine/runtime/AppSettings.h"
#include "engine/engine/Engine.h"
#include "engine/runtime/FatalError.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/platform/MainWindow.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/Render.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SafeFile.h"
#include "engine/resources/UserFile.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"
#include "game/app/FileNotices.h"

namespace {

// Acquires the document through the global manager, hands its element to
// read and drops the reference again; false when it is missing or broken.
bool ReadDocument(const std::string& name, const std::function<void(const pugi::xml_document&)>& read) {
    KCDocumentRef doc = ResourceDocument(name);
    if (!doc) return false;
    read(*doc);
    return true;
}

// What the user's "game.xml" keeps, as the player is told of it.
constexpr const char* kUserSettingsWhat = "settings";

bool ParsesAsXml(const std::string& bytes) {
    pugi::xml_document doc;
    return bool(doc.load_buffer(bytes.data(), bytes.size()));
}

// The settings of "game.xml" that are switches (read as on or off).
const char* const kSwitchKeys[] = {"fullscreen"};

// A switch as people write one by hand: 1 or 0, true or false, yes or no,
// in any case, blanks around it allowed. Anything else is no switch (a
// number such as -5 or 1e30 would read as on, "abc" as off).
bool ParseSwitch(const std::string& text, bool& on) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    std::string word = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    on = word == "1" || word == "true" || word == "yes";
    return on || word == "0" || word == "false" || word == "no";
}

// Takes the switch key from the text a file gave into settings as "1" or
// "0", so that only such a value is ever saved back. Text that is no
// switch gives fallback, with one line naming the file and the key.
void TakeSwitch(KCPropertyMap& settings, const std::string& key, const std::string& found, const std::string& file,
                bool fallback) {
    bool on = false;
    if (!ParseSwitch(found, on)) {
        ErrorLine("settings: \"%s\": \"%s\" \"%s\" is not 1, 0, true, false, yes or no; %s used",
                  EscapedForLine(file).c_str(), key.c_str(), ShownInLine(found).c_str(), BoolToString(fallback).c_str());
        on = fallback;
    }
    settings.SetBool(key, on);
}

// A second game on the same saved files would write over the first one's
// changes, and the first over its: it says so and ends before it reads or
// writes any of them. A folder that cannot be held (not writable) stops
// nothing: its saves say what fails.
bool HoldUserFolder(KCFolderLock& hold, const std::string& folder) {
    if (folder.empty() || hold.Take(folder) != KCFolderLock::Outcome::kHeldByAnother) return true;
    ErrorLine("game: \"%s\" is in use by another game; this one ends without touching it",
              EscapedForLine(folder).c_str());
    ShowMessageBox("Already running",
                   "The game is already running. Go on in its window, or close it and then start the game again.");
    return false;
}

}  // namespace

gcApplication& gcApplication::Instance() {
    static gcApplication application;
    return application;
}

gcApplication::gcApplication() : m_context(std::make_unique<KCGameContext>()) {
    // The window manager's click sound (PlayClickSound) is installed here
    // once the window manager is part of the context.
}

gcApplication::~gcApplication() = default;

void gcApplication::PlayClickSound(const std::string& name) {
    if (name.empty() || !Context() || !Context()->soundBank) return;
    Context()->soundBank->PlaySound(name);
}

bool gcApplication::Start() {
    // The application outlives a run: a start after a shutdown (the same
    // process running the game again) needs the context it dropped.
    if (!m_context) m_context = std::make_unique<KCGameContext>();
    // What the player was told belongs to the run that told it.
    gcFileNotices::Instance().Reset();
    if (g_pAppSettings) g_pAppSettings->fitToDesktop = true;
    KCResourceManager::Mount("");
    KCResourceManager::Mount("data");
    MountShareFolders();

    if (!ReadDocument("game.xml", [this](const pugi::xml_document& doc) {
            gameSettings.LoadXml(doc.document_element());
        }))
        FatalLoadError("game.xml");
    // A switch the shipped file gets wrong is off, as a missing one reads.
    for (const char* key : kSwitchKeys)
        if (const KCProperty* given = gameSettings.Find(key))
            TakeSwitch(gameSettings, key, given->text, "game.xml", false);

    // The user's files live below these two names: each must be one folder.
    for (const char* key : {"company", "product"}) {
        if (!IsPlainFolderName(gameSettings.GetString(key))) {
            ErrorLine("game.xml: \"%s\" must be one plain folder name (not empty, no \"/\", not \".\" or \"..\"), found \"%s\"",
                      key, ShownInLine(gameSettings.GetString(key)).c_str());
            return false;
        }
    }
    if (!HoldUserFolder(m_userFolderHold, UserFolder())) return false;

    // Notices an earlier run could not show wait before this run's own.
    gcFileNotices::Instance().KeepIn(UserFolder());

    if (!LoadEdition()) return false;

    if (PlatformClass() != 0) gameSettings.SetString("lang", GetSystemLanguage());

    KCLanguageManager* languages = &*m_context->languageManager;
    languages->UnmountLanguage();
    languages->folderPrefix = "data/";
    languages->productId = kProductId;
    languages->fallbackLanguage = gameSettings.GetString("lang");
    languages->defaultLanguage = gameSettings.GetString("lang");
    pugi::xml_document* strings = languages->SelectLanguage("");
    if (!strings) FatalLoadError("strings.xml");
    m_context->stringTable->keyColumn = 1;
    m_context->stringTable->valueColumn = 2;
    m_context->stringTable->LoadWorkbook(*strings);

    LoadUserSettings();
    ApplyDisplayMode();
    return true;
}

bool gcApplication::LoadEdition() {
    bool matched = false;
    if (!ReadDocument(kEditionsFile, [&](const pugi::xml_document& doc) {
            const std::string target = gameSettings.GetString("edition");
            for (pugi::xml_node record : doc.document_element().children()) {
                if (record.type() != pugi::node_element) continue;
                editionSettings.LoadXml(record);
                if (editionSettings.GetString("type") == target) {
                    matched = true;
                    break;
                }
            }
        }))
        FatalLoadError(kEditionsFile);

    if (!ReadDocument(editionSettings.GetString("gameplay"), [this](const pugi::xml_document& doc) {
            gameplaySettings.LoadXml(doc.document_element());
        }))
        FatalLoadError("edition.gameplay");
    return matched;
}

void gcApplication::MountShareFolders() {
    m_shareFolders.clear();
    CollectShareFolders("data/share");
    for (const std::string& entry : m_shareFolders) KCResourceManager::Mount(entry);
}

void gcApplication::UnmountShareFolders() {
    for (const std::string& entry : m_shareFolders) KCResourceManager::Unmount(entry);
}

void gcApplication::CollectShareFolders(const std::string& folder) {
    const std::string base = KCPaths::Instance().resources;
    std::vector<std::string> names;
    ListDirectory(base + folder, 0, "*", names);
    ListDirectory(base + folder, 1, "*", names);
    for (std::string& name : names) name = folder + "/" + name;
    for (const std::string& path : names) CollectShareFolders(path);
    m_shareFolders.insert(m_shareFolders.end(), names.begin(), names.end());
}

bool gcApplication::IsPlainFolderName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

std::string gcApplication::UserFolder() const {
    const std::string& company = gameSettings.GetString("company");
    const std::string& product = gameSettings.GetString("product");
    if (!IsPlainFolderName(company) || !IsPlainFolderName(product)) return std::string();
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return std::string();
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + company + "/" + product + "/";
}

bool gcApplication::SaveUserSettings() {
    const std::string folder = UserFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "game.xml";
    std::error_code ec;
    if (m_userFileUnread && (KCSafeFile::Exists(path) || KCSafeFile::Exists(KCSafeFile::BackupPath(path)))) {
        KCUserFile::Report(path, "not saved, the file there was never read");
        return false;
    }
    if (!KCSafeFile::MaySaveAfter(path, m_userFileRead)) return false;
    if (!std::filesystem::exists(folder, ec)) CreateDirectoryPath(folder);

    std::string why;
    int code = 0;
    if (!KCSafeFile::Write(path, SerialiseUserSettings(gameSettings), &why, &code)) {
        gcFileNotices::Instance().SaveFailed(path, code, why);
        return false;
    }
    m_userFileUnread = false;
    return true;
}

bool gcApplication::LoadUserSettings() {
    const std::string folder = UserFolder();
    if (folder.empty()) return false;
    const std::string path = folder + "game.xml";
    // Links count as files here, even those that lead nowhere: such a link
    // is set aside like a file that does not read.
    if (!KCSafeFile::Exists(path) && !KCSafeFile::Exists(KCSafeFile::BackupPath(path))) {
        m_userFileUnread = false;
        m_userFileRead = {};
        return false;
    }
    KCSafeFile::ReadResult read =
        KCSafeFile::Read(path, ParsesAsXml, gcFileNotices::Instance().NoteBeforeSetAside(kUserSettingsWhat, path));
    gcFileNotices::Instance().NoteRead(kUserSettingsWhat, path, read);
    // A file set aside is out of the way; what the read left in place is
    // kept from the saves (MaySaveAfter).
    m_userFileUnread = false;
    m_userFileRead = read;
    m_userFileRead.data = std::string();
    if (read.source == KCSafeFile::Source::kNone) return false;
    return ReadUserSettings(read.data, gameSettings, path);
}

std::string gcApplication::SerialiseUserSettings(const KCPropertyMap& settings) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    settings.SaveXml(doc.append_child("game"));
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default | pugi::format_write_bom, pugi::encoding_utf8);
    return out.str();
}

bool gcApplication::ReadUserSettings(const std::string& bytes, KCPropertyMap& settings, const std::string& file) {
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size())) return false;
    KCPropertyMap user;
    user.LoadXml(doc.first_child().type() == pugi::node_declaration ? doc.document_element() : doc.first_child());
    // Only the switches come back; a wrong one keeps the shipped value.
    for (const char* key : kSwitchKeys)
        if (const KCProperty* given = user.Find(key))
            TakeSwitch(settings, key, given->text, file, settings.GetBool(key));
    return true;
}

void gcApplication::ApplyDisplayMode() {
    const int32_t dw = g_pAppSettings ? g_pAppSettings->desktopWidth : 0;
    const int32_t dh = g_pAppSettings ? g_pAppSettings->desktopHeight : 0;
    if (dw < 1024 || dh < 768) SetFullscreen(true);
    if (g_pAppSettings) {
        EngineSetFullscreen(gameSettings.GetBool("fullscreen"));
        m_canvasWidth = g_pAppSettings->width;
        m_canvasHeight = g_pAppSettings->height;
    }
    // The bars' orientation is not fixed here from the desktop: it follows
    // the picture the window really shows (BarFlags).
}

uint32_t gcApplication::BarFlagsFor(int32_t width, int32_t height, int32_t canvasWidth, int32_t canvasHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0) return BarsSide;
    // The renderer's comparison: a larger height ratio narrows the canvas's
    // height, which leaves room above and below.
    const float rx = static_cast<float>(width) / static_cast<float>(canvasWidth);
    const float ry = static_cast<float>(height) / static_cast<float>(canvasHeight);
    return ry > rx ? BarsTopBottom : BarsSide;
}

void gcApplication::PictureSize(int32_t& width, int32_t& height) {
    width = g_pRender ? g_pRender->BackBufferWidth() : 0;
    height = g_pRender ? g_pRender->BackBufferHeight() : 0;
    if (width > 0 && height > 0) return;
    width = g_pAppSettings ? g_pAppSettings->desktopWidth : g_DesktopWidth;
    height = g_pAppSettings ? g_pAppSettings->desktopHeight : g_DesktopHeight;
}

uint32_t gcApplication::BarFlags() const {
    int32_t width = 0, height = 0;
    PictureSize(width, height);
    return BarFlagsFor(width, height, m_canvasWidth, m_canvasHeight);
}

int gcApplication::PlatformClass() const { return ClassifyPlatform(editionSettings.GetString("platform")); }

void gcApplication::Shutdown() {
    m_context.reset();
    m_userFolderHold.Release();
    UnmountShareFolders();
    KCResourceManager::Unmount("data");
    KCResourceManager::Unmount("");
}
