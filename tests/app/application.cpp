// Start-up configuration: game settings, the edition chosen by type over
// layered records, gameplay settings, the language rule, the user's own
// "game.xml" and the display mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/AppSettings.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/StringTable.h"
#include "game/app/Application.h"
#include "game/app/FileNotices.h"

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders and replaces an existing file. The stream closes on return, so
// the bytes are on disk before the code under test looks for them.
void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A missing file reads as an empty string, so a check that searches the result fails instead of
// crashing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds a settings file: {{"settings", "one.xml"}} with root "gameplay" becomes <gameplay><param
// key="settings" value="one.xml"/></gameplay>. Nothing is escaped, so keys and values must not
// hold quotes, ampersands or angle brackets.
std::string Params(std::initializer_list<std::pair<const char*, const char*>> params, const char* root = "game") {
    std::string xml = std::string("<") + root + ">";
    for (const auto& p : params) xml += std::string("<param key=\"") + p.first + "\" value=\"" + p.second + "\"/>";
    return xml + "</" + root + ">";
}

// The smallest string table the tests need: a spreadsheet with one row, the key "hello" in its
// first cell and the text "Hello" in its second.
const char* kStrings =
    "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"s\"><Table>"
    "<Row><Cell><Data ss:Type=\"String\">hello</Data></Cell><Cell><Data ss:Type=\"String\">Hello</Data></Cell></Row>"
    "</Table></Worksheet></Workbook>";

class ApplicationTest : public ::testing::Test {
protected:
    // Some tests call TearDown and SetUp themselves between cases, so this has to rebuild
    // everything from nothing: both folders are emptied, all files rewritten and the desktop size
    // set again.
    void SetUp() override {
        settings = EngineInitSettings();
        settings->desktopWidth = 1920;
        settings->desktopHeight = 1080;
        res = KCPaths::Instance().resources;
        fs::remove_all(res);
        user = KCPaths::Instance().root + "userdata";
        fs::remove_all(user);
        // Sends the user's files into the test's own folder, so that no test reads or writes the
        // settings of whoever runs it.
        setenv("XDG_DATA_HOME", user.c_str(), 1);
        g_pResourceManager = new KCResourceManager;
        WriteGame("en", "desk");
        // Three records whose keys overlap on purpose. Choosing "desk" has to stop before "phone",
        // and "phone" has no "gameplay" of its own, so where a value came from shows in the
        // result.
        WriteFile(res + "data/share/main/other/editions.xml",
                  "<editions>"
                  "<edition><param key=\"type\" value=\"base\"/><param key=\"gameplay\" value=\"gp1.xml\"/>"
                  "<param key=\"heart\" value=\"1\"/><param key=\"ad\" value=\"ads.xml\"/>"
                  "<param key=\"platform\" value=\"PC\"/></edition>"
                  "<edition><param key=\"type\" value=\"desk\"/><param key=\"heart\" value=\"0\"/>"
                  "<param key=\"gameplay\" value=\"gp2.xml\"/></edition>"
                  "<edition><param key=\"type\" value=\"phone\"/><param key=\"platform\" value=\"iPhone\"/></edition>"
                  "</editions>");
        WriteFile(res + "gp1.xml", Params({{"settings", "one.xml"}}, "gameplay"));
        WriteFile(res + "gp2.xml", Params({{"settings", "two.xml"}, {"effects", "fx.xml"}}, "gameplay"));
        WriteFile(res + "data/en/strings.xml", kStrings);
        // The table for the language the mobile edition ends up with, "no locale"; the desktop
        // edition uses the one under "en".
        WriteFile(res + "data/no locale/strings.xml", kStrings);
        app = std::make_unique<gcApplication>();
    }
    // The application goes before the resource manager it was started with. The pointer is cleared
    // because it is global and would otherwise dangle until the next SetUp.
    void TearDown() override {
        app.reset();
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
        unsetenv("XDG_DATA_HOME");
    }
    // Writes the shipped game.xml and has to run before Start, which reads it. "extra" is there to
    // show that a key no check gives a meaning to is still carried along.
    void WriteGame(const char* lang, const char* edition, const char* company = "Torvane",
                   const char* fullscreen = "1") {
        WriteFile(res + "game.xml", Params({{"lang", lang},
                                            {"edition", edition},
                                            {"company", company},
                                            {"product", "Lattix"},
                                            {"fullscreen", fullscreen},
                                            {"extra", "kept"}}));
    }
    // The company and product folders are those WriteGame writes by default, so this path is wrong
    // for a test that passes another company.
    std::string UserFile() const { return user + "/Torvane/Lattix/game.xml"; }

    KCAppSettings* settings = nullptr;
    std::string res;
    std::string user;
    std::unique_ptr<gcApplication> app;
};

// Layering traced for "desk": the base record gives heart 1, gp1.xml, ads.xml and PC; the desk
// record then replaces heart with 0 and gp1.xml with gp2.xml. The ad file and the platform stay
// from the base, and the phone record after it is not applied.
TEST_F(ApplicationTest, ChosenEditionLayersOverEarlierRecords) {
    ASSERT_TRUE(app->Start());
    EXPECT_EQ(app->gameSettings.GetString("lang"), "en");
    EXPECT_EQ(app->gameSettings.GetString("extra"), "kept");
    EXPECT_EQ(app->editionSettings.GetString("type"), "desk");
    EXPECT_EQ(app->editionSettings.GetInt("heart"), 0);
    EXPECT_EQ(app->editionSettings.GetString("ad"), "ads.xml");  // from the first record
    EXPECT_EQ(app->editionSettings.GetString("platform"), "PC");
    EXPECT_EQ(app->PlatformClass(), 0);
    EXPECT_FALSE(app->IsMobilePlatform());
    EXPECT_EQ(app->gameplaySettings.GetString("settings"), "two.xml");
    EXPECT_EQ(app->gameplaySettings.GetString("effects"), "fx.xml");
    // A key no map holds reads as empty and 0.
    EXPECT_EQ(app->editionSettings.GetString("inapp"), "");
    EXPECT_EQ(app->gameplaySettings.GetInt("missing"), 0);
    EXPECT_EQ(app->Context()->stringTable->Find("hello"), "Hello");
    EXPECT_EQ(app->Context()->languageManager->currentLanguage, "en");
}

// With no match to stop at, all three records are layered. The type is then "phone", from the last
// one, but the gameplay file is still the desk record's gp2.xml, as the phone record names none.
// Start reports failure only after that file is read.
TEST_F(ApplicationTest, EditionNamingNoRecordFailsAfterReadingTheUnionsGameplay) {
    WriteGame("en", "nothing");
    EXPECT_FALSE(app->Start());
    EXPECT_EQ(app->editionSettings.GetString("type"), "phone");
    // The last record naming "gameplay" was the second one.
    EXPECT_EQ(app->gameplaySettings.GetString("settings"), "two.xml");
}

TEST_F(ApplicationTest, MobilePlatformTakesTheSystemLanguage) {
    WriteGame("en", "phone");
    ASSERT_TRUE(app->Start());
    // The class comes from the platform text of the chosen record: "iPhone" gives 2 here, where
    // "PC" gave 0 above. The "en" in game.xml is overruled as a consequence.
    EXPECT_EQ(app->PlatformClass(), 2);
    EXPECT_TRUE(app->IsMobilePlatform());
    EXPECT_EQ(app->gameSettings.GetString("lang"), "no locale");
    EXPECT_EQ(app->Context()->languageManager->currentLanguage, "no locale");
}

TEST_F(ApplicationTest, MissingOrBrokenFilesEndWithTheLoadingError) {
    // "named" is the text the error must quote, which is not always the path: the editions file is
    // given as folder and name with a space between, and the gameplay file by the setting that
    // points to it.
    struct Case {
        const char* file;
        const char* bytes;  // null: removed
        const char* named;
    } cases[] = {
        {"game.xml", nullptr, "game.xml"},
        {"game.xml", "<game><param", "game.xml"},
        {"data/share/main/other/editions.xml", nullptr, "data/share/main/other editions.xml"},
        {"gp2.xml", "<gameplay>", "edition.gameplay"},
        {"data/en/strings.xml", nullptr, "strings.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.bytes ? " broken" : " missing"));
        // Each case damages one file, so the whole set is written afresh first; otherwise the
        // damage of an earlier case could cause the exit.
        TearDown();
        SetUp();
        if (c.bytes)
            WriteFile(res + c.file, c.bytes);
        else
            fs::remove(res + c.file);
        // Both string tables have to go, so that no other language folder is left to load from.
        if (std::string(c.file) == "data/en/strings.xml") fs::remove(res + "data/no locale/strings.xml");
        // Start ends the process here. EXPECT_EXIT lets that happen in a child, so the loop goes
        // on to the next case.
        EXPECT_EXIT(app->Start(), ::testing::ExitedWithCode(255), std::string("\"") + c.named + "\"");
    }
}

TEST_F(ApplicationTest, FolderNamesThatAreNotPlainFailTheStart) {
    // The company becomes a folder in the user's path, so a name that is empty, climbs upwards or
    // holds a separator of either kind must fail the start, leave UserFolder empty and make saving
    // fail.
    for (const char* company : {"", ".", "..", "a/b", "..\\up", "/abs"}) {
        SCOPED_TRACE(company);
        WriteGame("en", "desk", company);
        delete g_pResourceManager;  // nothing cached from the previous case
        g_pResourceManager = new KCResourceManager;
        gcApplication fresh;
        EXPECT_FALSE(fresh.Start());
        EXPECT_EQ(fresh.UserFolder(), "");
        EXPECT_FALSE(fresh.SaveUserSettings());
    }
    // SetUp removed this folder, so its absence shows that none of the refused names led to
    // anything being created.
    EXPECT_FALSE(fs::exists(user));
    EXPECT_TRUE(gcApplication::IsPlainFolderName("Torvane Games"));
    EXPECT_FALSE(gcApplication::IsPlainFolderName("tab\there"));
    // The length is given because a string built from the literal alone would end at the zero byte
    // and test the plain name "nul" instead.
    EXPECT_FALSE(gcApplication::IsPlainFolderName(std::string("nul\0", 4)));
}

TEST_F(ApplicationTest, UserFolderFollowsXdgDataHomeOrHome) {
    ASSERT_TRUE(app->Start());
    EXPECT_EQ(app->UserFolder(), user + "/Torvane/Lattix/");
    // The folder is worked out at each call, so the change of environment shows without another
    // Start. A relative path is passed over in favour of HOME.
    setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Skipped where HOME is unset or not absolute, as there is then no expected path to compare
    // with.
    if (!home.empty() && home[0] == '/') {
        EXPECT_EQ(app->UserFolder(), home + "/.local/share/Torvane/Lattix/");
    }
}

TEST_F(ApplicationTest, UserSettingsGiveBackOnlyFullscreen) {
    // All three keys differ from the shipped file, so a language or edition taken over from the
    // user's file would show in the checks below.
    WriteFile(UserFile(), Params({{"fullscreen", "0"}, {"lang", "de"}, {"edition", "phone"}}));
    ASSERT_TRUE(app->Start());
    EXPECT_FALSE(app->gameSettings.GetBool("fullscreen"));
    EXPECT_EQ(app->gameSettings.GetString("lang"), "en");
    EXPECT_EQ(app->gameSettings.GetString("edition"), "desk");
    EXPECT_FALSE(settings->fullscreen);  // windowed on a large desktop
    EXPECT_EQ(settings->width, 1024);
    EXPECT_EQ(settings->height, 768);
    EXPECT_TRUE(settings->fitToDesktop);
    EXPECT_EQ(app->BarFlags(), gcApplication::BarsSide);
}

TEST_F(ApplicationTest, SmallDesktopForcesFullscreenAndTheSaveKeepsIt) {
    WriteFile(UserFile(), Params({{"fullscreen", "0"}}));
    // 800x600 is smaller than the 1024x768 window, so the user's "0" cannot be honoured:
    // fullscreen is switched on, and the save below writes that "1".
    settings->desktopWidth = 800;
    settings->desktopHeight = 600;
    ASSERT_TRUE(app->Start());
    EXPECT_TRUE(settings->fullscreen);
    ASSERT_TRUE(app->SaveUserSettings());
    const std::string saved = ReadFile(UserFile());
    // The saved file starts with the three bytes of the UTF-8 byte order mark, before the XML
    // declaration.
    EXPECT_EQ(saved.compare(0, 3, "\xEF\xBB\xBF"), 0);
    EXPECT_NE(saved.find("<?xml version=\"1.0\""), std::string::npos);
    EXPECT_NE(saved.find("\t<param key=\"fullscreen\" value=\"1\" />"), std::string::npos);
    // Every game setting, also those the user cannot change.
    for (const char* key : {"company", "edition", "extra", "lang", "product"})
        EXPECT_NE(saved.find(std::string("key=\"") + key + "\""), std::string::npos) << key;
    // Read back by another application object on a large desktop.
    gcApplication again;
    // The settings are copied because company and product make up the path of the user's file.
    // Fullscreen is then set to "0", so the "1" found after loading can only come from the file.
    again.gameSettings = app->gameSettings;
    again.gameSettings.SetString("fullscreen", "0");
    ASSERT_TRUE(again.LoadUserSettings());
    EXPECT_TRUE(again.gameSettings.GetBool("fullscreen"));
}

// "fullscreen" is a switch, in the shipped file and in the user's: what
// people write by hand reads as one; anything else is reported with the file
// and the key and the shipped value is used (off when the shipped one is
// wrong too), and only "1" or "0" is ever saved back.
TEST_F(ApplicationTest, FullscreenThatIsNoSwitchIsReportedAndNeverSavedBack) {
    struct Case {
        const char* shipped;
        const char* user;  // null: no user file
        bool on;
        // An empty string is not the same as null here: in the row with an empty user value the
        // report must quote "", while null means that no line may mention the key.
        const char* reported;  // the value named on standard error, null: none
    } cases[] = {
        {"0", "abc", false, "abc"},  {"0", "1e30", false, "1e30"}, {"0", "-5", false, "-5"},
        {"1", "-5", true, "-5"},     {"1", "2", true, "2"},        {"1", "", true, ""},
        {"0", " Yes ", true, nullptr}, {"1", "no", false, nullptr}, {"0", "TRUE", true, nullptr},
        {"1", "false", false, nullptr}, {"abc", nullptr, false, "abc"}, {"1e30", "1", true, "1e30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("shipped \"") + c.shipped + "\", user " + (c.user ? c.user : "none"));
        TearDown();
        SetUp();
        WriteGame("en", "desk", "Torvane", c.shipped);
        if (c.user) WriteFile(UserFile(), Params({{"fullscreen", c.user}}));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(app->Start());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app->gameSettings.GetBool("fullscreen"), c.on);
        EXPECT_EQ(settings->fullscreen, c.on);
        if (c.reported) {
            // Tells which file must be blamed by comparing the texts. That works as long as no row
            // puts the same wrong value in both files.
            const bool shippedWrong = std::string(c.reported) == c.shipped;
            const std::string file = shippedWrong ? "game.xml" : UserFile();
            EXPECT_NE(err.find("\"" + file + "\": \"fullscreen\" \"" + c.reported + "\""), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("fullscreen"), std::string::npos) << err;
        }
        // Whatever was read, the file then holds the outcome as a digit: a user's "no" is saved as
        // "0" and " Yes " as "1".
        ASSERT_TRUE(app->SaveUserSettings());
        EXPECT_NE(ReadFile(UserFile()).find(std::string("key=\"fullscreen\" value=\"") + (c.on ? "1" : "0") + "\""),
                  std::string::npos)
            << ReadFile(UserFile());
    }
}

// The line about a value that is no switch quotes the user's file and the
// value; a control character in either (an escape sequence in the value, one
// in the folder XDG_DATA_HOME names) is written out as "\x1b", never as
// itself.
TEST_F(ApplicationTest, TheSwitchLineEscapesTheFilesPathAndValue) {
    // The escape byte is really part of the folder's name on disk; only the printed line may show
    // it as text.
    const std::string marked = user + "/dark\x1b[8m";
    setenv("XDG_DATA_HOME", marked.c_str(), 1);
    WriteFile(marked + "/Torvane/Lattix/game.xml", Params({{"fullscreen", "\x1b]0;owned\x07\x1b[2J"}}));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app->Start());
    const std::string err = testing::internal::GetCapturedStderr();
    // Searches the whole output, not just the expected line, so that neither control byte gets
    // through in any other message.
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find('\x07'), std::string::npos) << err;
    EXPECT_NE(err.find("settings: \"" + user + "/dark\\x1b[8m/Torvane/Lattix/game.xml\": \"fullscreen\" "
                       "\"\\x1b]0;owned\\x07\\x1b[2J\" is not 1, 0, true, false, yes or no; 1 used\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(settings->fullscreen);  // the shipped value
}

TEST_F(ApplicationTest, BarsFollowTheDesktopShape) {
    struct Case {
        int w, h;
        uint32_t flags;
    } cases[] = {{1280, 1024, gcApplication::BarsTopBottom}, {1920, 1080, gcApplication::BarsSide},
                 {1024, 768, gcApplication::BarsSide}};
    for (const Case& c : cases) {
        settings->desktopWidth = c.w;
        settings->desktopHeight = c.h;
        app->ApplyDisplayMode();
        EXPECT_EQ(app->BarFlags(), c.flags) << c.w << "x" << c.h;
    }
}

TEST_F(ApplicationTest, UnparsableUserFileIsSetAsideAndNeverOverwrittenUnread) {
    // Cut off inside the tag, after a readable "0". That value must not be used, so fullscreen
    // stays on as game.xml has it.
    WriteFile(UserFile(), "<game><param key=\"fullscreen\" value=\"0\"");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app->Start());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("unreadable"), std::string::npos) << err;
    EXPECT_TRUE(app->gameSettings.GetBool("fullscreen"));  // game.xml's value stays
    int setAside = 0;
    // Only the start of the name is compared, because what follows the hyphen is not fixed.
    // Exactly one such file may exist after a single failed read.
    for (const auto& entry : fs::directory_iterator(user + "/Torvane/Lattix"))
        if (entry.path().filename().string().rfind("game.xml.unreadable-", 0) == 0) ++setAside;
    EXPECT_EQ(setAside, 1);
    // Saving works here because the damaged file was moved out of the way, so nothing unread is
    // left at that path.
    EXPECT_TRUE(app->SaveUserSettings());
    EXPECT_NE(ReadFile(UserFile()).find("fullscreen"), std::string::npos);

    // A file that was never read is not replaced.
    gcApplication unread;
    // With the settings copied the user's folder can be worked out, so the refusal below comes
    // from the file not having been read and not from a missing path.
    unread.gameSettings = app->gameSettings;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unread.SaveUserSettings());
    testing::internal::GetCapturedStderr();
}

// The rule of what a read leaves in place, as the profiles follow it too:
// a damaged game.xml whose notice cannot be kept (notices.xml is a folder)
// stays, and no save goes over it while it is there; once the player has
// moved it away, the settings are saved again.
TEST_F(ApplicationTest, AUserFileLeftInPlaceIsSavedOverOnlyOnceThePlayerMovedIt) {
    const std::string damaged = "<game><param key=\"fullscreen\"";
    WriteFile(UserFile(), damaged);
    // A folder with something in it, so that it cannot simply be replaced by a file of the same
    // name.
    fs::create_directories(user + "/Torvane/Lattix/notices.xml/inside");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app->Start());
    // Tried twice because a refused save must not count as having dealt with the file: the second
    // attempt has to be refused as well.
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(app->SaveUserSettings());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(UserFile()), damaged);
    EXPECT_NE(err.find("files: \"" + UserFile() + "\": not saved, what lies there was not read and is left as it is"),
              std::string::npos)
        << err;
    const std::vector<std::string> notes = gcFileNotices::Instance().PendingReadNotices();
    // One notice for the failed read, although two saves were refused after it.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("notices.xml\", where the notices are kept, is a folder, not a file."), std::string::npos)
        << notes[0];

    const std::string moved = user + "/mine.xml";
    fs::rename(UserFile(), moved);
    // The first save creates the file and the second replaces what the first wrote, so both paths
    // are covered. The player's moved copy must keep its bytes throughout.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(app->SaveUserSettings());
    EXPECT_NE(ReadFile(UserFile()).find("fullscreen"), std::string::npos);
    EXPECT_EQ(ReadFile(moved), damaged);
}

// The user's settings kept elsewhere through a link: read through it and
// saved through it; once the linked file is gone the link is set aside and
// the player is told where it lies.
TEST_F(ApplicationTest, UserFileThatIsALinkIsWrittenThroughAndSetAsideWhenItLeadsNowhere) {
    const std::string elsewhere = user + "/elsewhere/game.xml";
    WriteFile(elsewhere, "<game><param key=\"fullscreen\" value=\"0\"/></game>");
    fs::create_directories(user + "/Torvane/Lattix");
    fs::create_symlink(elsewhere, UserFile());
    ASSERT_TRUE(app->Start());
    EXPECT_FALSE(app->gameSettings.GetBool("fullscreen"));
    app->SetFullscreen(true);
    ASSERT_TRUE(app->SaveUserSettings());
    // The link has to survive the save. Replacing it with a plain file would leave the player's
    // real settings elsewhere with the old value.
    EXPECT_TRUE(fs::is_symlink(UserFile()));
    EXPECT_NE(ReadFile(elsewhere).find("key=\"fullscreen\" value=\"1\""), std::string::npos) << ReadFile(elsewhere);
    EXPECT_TRUE(gcFileNotices::Instance().PendingReadNotices().empty());
    app->Shutdown();

    fs::remove(elsewhere);
    // Any backup copy is removed too, so that the link leading nowhere is all the next Start
    // finds.
    fs::remove(UserFile() + ".bak");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app->Start());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("does not read; kept as"), std::string::npos) << err;
    std::string kept;
    for (const auto& entry : fs::directory_iterator(user + "/Torvane/Lattix"))
        if (entry.path().filename().string().rfind("game.xml.unreadable-", 0) == 0) kept = entry.path().string();
    ASSERT_FALSE(kept.empty());
    // The link itself was renamed, so it still points to where the settings used to be, which can
    // help the player find them. The directory listing shows it although its target is gone.
    EXPECT_TRUE(fs::is_symlink(kept));
    const std::vector<std::string> notes = gcFileNotices::Instance().PendingReadNotices();
    ASSERT_EQ(notes.size(), 1u);
    // The notice carries the path in its shortened form, so searching it for the full path could
    // fail.
    EXPECT_NE(notes[0].find(gcFileNotices::ShortenedPath(kept)), std::string::npos) << notes[0];
    EXPECT_TRUE(app->SaveUserSettings());
    // With the link out of the way the save makes an ordinary file in the user's folder and does
    // not bring back the lost target.
    EXPECT_FALSE(fs::is_symlink(UserFile()));
}

TEST_F(ApplicationTest, ShareFoldersListDescendantsFirstAndFilesBeforeFolders) {
    // Clears the editions file SetUp put under this folder, which would otherwise add its own
    // folders to the list. The application is not started, so losing that file does no harm.
    fs::remove_all(res + "data/share");
    WriteFile(res + "data/share/a.zip", "PK\x03\x04");
    fs::create_directories(res + "data/share/m/o");
    fs::create_directories(res + "data/share/n");
    app->CollectShareFolders("data/share");
    // The nested m/o comes first, then the entries of the top level: the archive, which is listed
    // like a folder, before m and n. The starting folder itself is not in the list.
    const std::vector<std::string> expected = {"data/share/m/o", "data/share/a.zip", "data/share/m",
                                               "data/share/n"};
    EXPECT_EQ(app->ShareFolders(), expected);
}

}  // namespace
