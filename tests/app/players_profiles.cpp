// Player profiles and the player manager: the players file's form, its round
// trip, selection and removal, and what happens to files that do not read
// or cannot be written.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "engine/engine/GameContext.h"
#include "game/app/FileNotices.h"
#include "tests/app/immutable_folder.h"
#include "tests/app/players_support.h"

namespace fs = std::filesystem;
using namespace playertest;

namespace {

class Players : public ::testing::Test {
protected:
    void SetUp() override {
        clock.Set(kClockNow);
        SetWallClock(&clock);
        folder = Folder("user");
        path = folder + "players.xml";
        manager.delegate = &heard;
        // As the game does before it reads: a file is set aside only once
        // its notice is on disk.
        gcFileNotices::Instance().Reset();
        gcFileNotices::Instance().KeepIn(folder);
    }
    void TearDown() override {
        SetWallClock(nullptr);
        gcFileNotices::Instance().Reset();
    }

    void Put(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    // Writes the file and loads it into manager.
    bool LoadFile(const std::string& bytes) {
        Put(bytes);
        return manager.Load(folder);
    }

    gcManualWallClock clock;
    std::string folder;
    std::string path;
    KCPlayerManager manager;  // its delegate is heard
    RecordingDelegate heard;
};

TEST_F(Players, EveryFieldSurvivesTheFileCyrillicNamesIncluded) {
    KCPlayerManager saved;
    saved.MarkLoaded();
    saved.AddPlayer(RichPlayer(u"Анна", 1));
    saved.AddPlayer(RichPlayer(u"Борис Ёжиков", 2));
    auto plain = std::make_unique<gcPlayer>();
    plain->name = u"plain";
    saved.AddPlayer(std::move(plain));
    saved.SelectByName(u"Борис Ёжиков");
    ASSERT_TRUE(saved.Save(folder));

    const std::string bytes = Slurp(path);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Players current=\"", 0), 0u) << bytes.substr(0, 60);
    EXPECT_NE(bytes.find("\n\t<player name=\"\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0\" sound_volume=\"0.25\" music_volume=\"0.75\" "
                         "passed_tutorial=\"true\" game_cursor=\"false\" inapp_bought=\"true\">"),
              std::string::npos);
    EXPECT_NE(bytes.find("time_refill_heart=\"1800\""), std::string::npos);
    EXPECT_NE(bytes.find("<lost_name value=\"5000000000\""), std::string::npos);  // all 64 bits
    // A profile without records writes no "levels" or "packs" element.
    const std::size_t plainAt = bytes.find("name=\"plain\"");
    ASSERT_NE(plainAt, std::string::npos);
    EXPECT_EQ(bytes.find("<levels>", plainAt), std::string::npos);
    EXPECT_EQ(bytes.find("<packs>", plainAt), std::string::npos);
    // The trophies paid, by name; a profile that never knew them writes
    // no list (read back empty, it would pay them all again).
    EXPECT_NE(bytes.find("<paid_trophies>\n\t\t\t<trophy name=\"achievements_txt_hints01_name\" />"), std::string::npos);
    EXPECT_EQ(bytes.find("<paid_trophies", plainAt), std::string::npos);

    ASSERT_TRUE(manager.Load(folder));
    ASSERT_EQ(manager.GetPlayerNames(), saved.GetPlayerNames());
    for (std::size_t i = 0; i < saved.players.size(); ++i)
        ExpectSamePlayer(Game(saved.players[i].get()), Game(manager.players[i].get()));
    ASSERT_NE(manager.currentPlayer, nullptr);
    EXPECT_EQ(manager.currentPlayer->name, u"Борис Ёжиков");
    EXPECT_EQ(heard.calls, (std::vector<std::string> {"current:Анна", "loaded", "current:Борис Ёжиков"}));
}

// The file's own rules: the first of two same-named profiles wins, a current
// name that matches nobody leaves the first profile current, missing
// attributes are not the constructor's defaults, items start at the first
// "item" child, and names that are not valid UTF-8 read with U+FFFD.
TEST_F(Players, ReadingFollowsTheFilesRules) {
    ASSERT_TRUE(LoadFile("<?xml version=\"1.0\"?>\n<Players current=\"nobody\">\n"
        "<player name=\"Anna\" sound_volume=\"0.5\"><playeritems><other name=\"skip\" count=\"1\"/>"
        "<item name=\"life\" count=\"4\"/><thing name=\"hint_start\" count=\"2\"/><item name=\"life\" count=\"6\"/></playeritems>"
        "<levels><level name=\"pack01.01\"><param key=\"stars\" value=\"2\"/></level>"
        "<level name=\"pack01.01\"><param key=\"stars\" value=\"3\"/></level></levels></player>\n"
        "<player name=\"Anna\" sound_volume=\"0.9\"/>\n"
        "<!-- a comment is not a profile -->\n"
        "<player name=\"bad \xC3 \xF0\x9F\x98\"/>\n"
        "</Players>\n"));
    ASSERT_EQ(manager.players.size(), 2u);
    const gcPlayer& anna = Game(manager.players[0].get());
    EXPECT_FLOAT_EQ(anna.soundVolume, 0.5f);
    EXPECT_FLOAT_EQ(anna.musicVolume, 0.0f);
    EXPECT_FALSE(anna.gameCursor);
    EXPECT_EQ(anna.items, (std::map<std::string, int> {{"hint_start", 2}, {"life", 6}}));
    EXPECT_EQ(anna.levels.at("pack01.01").GetInt("stars"), 2);
    EXPECT_EQ(anna.health.count, 0);
    EXPECT_EQ(anna.health.time_refill_heart, 0);
    EXPECT_EQ(anna.statistic.GetFloat("level_time_min"), 9999.0f);
    EXPECT_EQ(manager.players[1]->name, u"bad \uFFFD \uFFFD\uFFFD\uFFFD");  // one per stray byte
    EXPECT_EQ(manager.currentPlayer, manager.players[0].get());
    EXPECT_EQ(heard.calls, (std::vector<std::string> {"current:Anna", "loaded"}));

    // Lone surrogates in memory are written as valid UTF-8.
    manager.players[1]->name = u"x\xD800y";
    ASSERT_TRUE(manager.Save(folder));
    EXPECT_NE(Slurp(path).find("name=\"x\xEF\xBF\xBDy\""), std::string::npos);
}

TEST_F(Players, SelectingAndRemoving) {
    ASSERT_TRUE(LoadFile("<Players current=\"Bob\"><player name=\"Anna\"/><player name=\"Bob\"/><player name=\"Cleo\"/></Players>"));
    EXPECT_EQ(heard.calls, (std::vector<std::string> {"current:Anna", "loaded", "current:Bob"}));

    EXPECT_FALSE(manager.SelectByName(u"anna"));  // exact, case-sensitive
    EXPECT_FALSE(manager.SelectPlayer(nullptr));
    EXPECT_EQ(manager.currentPlayer->name, u"Bob");
    EXPECT_TRUE(manager.SelectPlayer(manager.FindPlayer(u"Cleo")));
    EXPECT_EQ(heard.calls.back(), "current:Cleo");

    heard.calls.clear();
    EXPECT_TRUE(manager.RemovePlayer(u"Cleo"));
    EXPECT_EQ(manager.currentPlayer, nullptr);
    EXPECT_TRUE(heard.calls.empty());
    EXPECT_FALSE(manager.RemovePlayer(u"Cleo"));
    EXPECT_TRUE(manager.RemovePlayer(u"Anna"));
    EXPECT_EQ(manager.GetPlayerNames(), (std::vector<std::u16string> {u"Bob"}));

    auto again = std::make_unique<gcPlayer>();
    again->name = u"Bob";
    EXPECT_FALSE(manager.AddPlayer(std::move(again)));
    ASSERT_TRUE(manager.Save(folder));
    EXPECT_NE(Slurp(path).find("<Players current=\"\">"), std::string::npos);
    manager.Clear();
    EXPECT_TRUE(manager.players.empty());
}

// A player's records are replaced whole, so nothing of an earlier record
// lingers in a new one.
TEST_F(Players, RecordsAreReplacedNotMerged) {
    gcPlayer p;
    KCPropertyMap first = LevelRecord(true, 3, 20.0f);
    first.SetString("extra", "old");
    p.SetLevelRecord("pack01.01", first);
    p.SetLevelRecord("pack01.01", LevelRecord(false, 1, 30.0f));
    const KCPropertyMap& record = p.levels.at("pack01.01");
    EXPECT_FALSE(record.Has("extra"));
    EXPECT_EQ(record.GetInt("stars"), 1);
    EXPECT_EQ(record.GetInt("is_open"), 0);
}

TEST_F(Players, BrokenFileIsSetAsideAndTheBackupRead) {
    KCPlayerManager first;
    first.MarkLoaded();
    first.AddPlayer(RichPlayer(u"Anna"));
    ASSERT_TRUE(first.Save(folder));
    first.AddPlayer(RichPlayer(u"Bob"));
    ASSERT_TRUE(first.Save(folder));  // the backup holds Anna alone
    const std::string cut = Slurp(path).substr(0, 300);
    Put(cut);

    ASSERT_TRUE(manager.Load(folder));
    EXPECT_EQ(manager.GetPlayerNames(), (std::vector<std::u16string> {u"Anna"}));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind("players.xml.unreadable-", 0) == 0) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(Slurp(aside[0].string()), cut);

    // Saving writes a new file and leaves the set-aside copy as it was.
    ASSERT_TRUE(manager.Save(folder));
    EXPECT_EQ(Slurp(aside[0].string()), cut);
    KCPlayerManager third;
    ASSERT_TRUE(third.Load(folder));
    EXPECT_EQ(third.GetPlayerNames(), (std::vector<std::u16string> {u"Anna"}));
}

TEST_F(Players, BrokenFileWithoutBackupStartsEmptyAndKeepsTheFile) {
    EXPECT_FALSE(LoadFile("\xEF\xBB\xBF<Players><player name=\"Anna\""));
    EXPECT_EQ(heard.calls, (std::vector<std::string> {"loaded"}));
    EXPECT_TRUE(manager.players.empty());
    EXPECT_TRUE(manager.IsLoaded());
    EXPECT_FALSE(fs::exists(path));

    // Another document in the file's place is not read as profiles.
    EXPECT_FALSE(LoadFile("<game><player name=\"Anna\"/></game>"));
    EXPECT_TRUE(manager.players.empty());
    EXPECT_FALSE(fs::exists(path));

    // A first run: no file at all, and saving is allowed.
    fs::remove_all(folder);
    KCPlayerManager fresh;
    EXPECT_FALSE(fresh.Load(folder));
    EXPECT_TRUE(fresh.IsLoaded());
    fresh.AddPlayer(RichPlayer(u"new"));
    EXPECT_TRUE(fresh.Save(folder));  // the folder is created
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(Players, ProfilesNeverReadAreNeverSaved) {
    KCPlayerManager saved;
    saved.MarkLoaded();
    saved.AddPlayer(RichPlayer(u"Anna"));
    ASSERT_TRUE(saved.Save(folder));
    const std::string before = Slurp(path);

    KCPlayerManager unloaded;  // a start-up that failed before the profiles were read
    EXPECT_FALSE(unloaded.IsLoaded());
    EXPECT_FALSE(unloaded.Save(folder));
    unloaded.AddPlayer(RichPlayer(u"stray"));
    EXPECT_FALSE(unloaded.Save(folder));
    EXPECT_EQ(Slurp(path), before);
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST_F(Players, BrokenFileThatCannotBeMovedIsNeverSavedOver) {
    manager.MarkLoaded();
    manager.AddPlayer(RichPlayer(u"Anna"));
    ASSERT_TRUE(manager.Save(folder));
    ASSERT_TRUE(manager.Save(folder));
    Put("<Players><player name=\"Anna\"");
    KCPlayerManager stuck;
    {
        ImmutableFolder frozen(folder);
        if (!frozen.taken) GTEST_SKIP() << "this file system cannot make a folder immutable";
        EXPECT_TRUE(stuck.Load(folder));  // the backup's profiles can be played
        EXPECT_EQ(stuck.GetPlayerNames(), (std::vector<std::u16string> {u"Anna"}));
        EXPECT_FALSE(stuck.IsLoaded());
    }
    EXPECT_FALSE(stuck.Save(folder));
    EXPECT_EQ(Slurp(path), "<Players><player name=\"Anna\"");
    // Moved away by the player while the game runs: the profiles read from
    // the backup are saved again, and what was moved stays as it was.
    fs::rename(path, folder + "moved.xml");
    ASSERT_TRUE(stuck.Save(folder));
    ASSERT_TRUE(stuck.Save(folder));
    EXPECT_NE(Slurp(path).find("name=\"Anna\""), std::string::npos);
    EXPECT_EQ(Slurp(folder + "moved.xml"), "<Players><player name=\"Anna\"");
}

TEST_F(Players, FailedWriteLeavesTheOldFile) {
    manager.MarkLoaded();
    manager.AddPlayer(RichPlayer(u"Anna"));
    ASSERT_TRUE(manager.Save(folder));
    const std::string before = Slurp(path);
    // A write the system stops half way (a file size limit holds for root
    // too): the new file never replaces the old one.
    manager.AddPlayer(RichPlayer(u"Bob"));
    struct rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = was;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = manager.Save(folder);
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Slurp(path), before);
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().rfind("players.xml.", 0) == 0 &&
                      e.path().filename().string() != "players.xml.bak",
                  false)
            << e.path();
    // A per-user folder that cannot exist (a file in its place).
    std::ofstream(folder + "file") << "x";
    EXPECT_FALSE(manager.Save(folder + "file/"));
}

// Lives that came due while the game was closed are back before the game
// object hears of the new current player.
TEST_F(Players, LivesAreCaughtUpWhenAPlayerBecomesCurrent) {
    KCPlayerManager saved;
    saved.MarkLoaded();
    saved.AddPlayer(RichPlayer(u"Anna"));  // 3 of 5 lives, refills from 5000000000 and 5000001800
    saved.AddPlayer(RichPlayer(u"Bob"));
    ASSERT_TRUE(saved.Save(folder));

    clock.Set(5000003600LL);
    ASSERT_TRUE(manager.Load(folder));
    EXPECT_EQ(heard.livesSeen, (std::vector<int> {5}));
    EXPECT_EQ(Game(manager.players[1].get()).health.count, 3);  // not current: not yet updated
    manager.SelectByName(u"Bob");
    EXPECT_EQ(heard.livesSeen.back(), 5);
    EXPECT_FALSE(Game(manager.currentPlayer).health.increment);
}

TEST_F(Players, TheTemplateStartsAPlayableProfile) {
    gcPlayer templ;
    ASSERT_TRUE(ShippedTemplate(templ));
    EXPECT_GE(templ.soundVolume, 0.0f);
    EXPECT_LE(templ.soundVolume, 1.0f);
    EXPECT_GE(templ.musicVolume, 0.0f);
    EXPECT_LE(templ.musicVolume, 1.0f);
    EXPECT_GT(templ.GetItemCount("error"), 0);
    EXPECT_GT(templ.GetItemCount("hint_start"), 0);
    EXPECT_GT(templ.GetItemCount("life"), 0);
    EXPECT_EQ(templ.health.count, templ.GetItemCount("life"));
    EXPECT_GT(templ.health.time_refill_heart, 0);
    ASSERT_EQ(templ.levels.size(), 1u);
    const KCPropertyMap& first = templ.levels.begin()->second;
    EXPECT_TRUE(first.GetBool("is_open"));
    EXPECT_EQ(first.GetFloat("time"), 9999.0f);

    // New profiles are copies of it that own their own lives record and
    // carry no change callback.
    templ.statistic.SetOwner(&templ, [](void*, const std::string&, KCProperty*) {});
    gcPlayer copy(templ);
    EXPECT_EQ(copy.health.owner, &copy);
    EXPECT_EQ(copy.statistic.GetOwnerFunction(), nullptr);
    EXPECT_EQ(copy.health.GetMaximum(), templ.GetItemCount("life"));
    gcPlayer assigned;
    assigned = templ;
    EXPECT_EQ(assigned.health.owner, &assigned);
}

TEST_F(Players, TheGameContextHoldsOneManager) {
    auto context = std::make_unique<KCGameContext>();
    KCPlayerManager& installed = InstallPlayerManager(*context);
    EXPECT_EQ(&InstallPlayerManager(*context), &installed);
    EXPECT_EQ(context->playerManager.get(), &installed);
    EXPECT_EQ(installed.currentPlayer, nullptr);
    installed.AddPlayer(RichPlayer(u"Anna"));
    context.reset();  // deletes the manager and its profiles
}

TEST_F(Players, ByteStreamFormKeepsProfileAndLives) {
    const auto original = RichPlayer(u"Анна");
    std::stringstream stream;
    original->WriteBinary(stream);
    gcPlayer copy;
    copy.ReadBinary(stream);
    EXPECT_TRUE(stream.good());
    EXPECT_EQ(copy.name, original->name);
    EXPECT_EQ(copy.items, original->items);
    EXPECT_EQ(copy.health.lostTimes, original->health.lostTimes);
    EXPECT_EQ(copy.health.time_refill_heart, 1800);
    EXPECT_TRUE(copy.levels.empty());  // records are not part of it

    // Cut short anywhere, the read stops without reading past the end.
    const std::string bytes = stream.str();
    for (std::size_t n = 0; n < bytes.size(); n += 7) {
        std::istringstream cut(bytes.substr(0, n));
        gcPlayer partial;
        partial.ReadBinary(cut);
        EXPECT_FALSE(cut.good()) << n;
    }
    std::istringstream huge(std::string("\xFF\xFF\xFF\x7F", 4));
    gcPlayer none;
    none.ReadBinary(huge);
    EXPECT_TRUE(none.name.empty());
}

}  // namespace
