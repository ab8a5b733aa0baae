// Profiles read back from hand-edited or damaged files: values out of range
// held to it with the shipped template's values, a damaged backup kept
// aside, players.xml as a link, and what the player is told of it.
#include <filesystem>
#include <fstream>

#include "game/app/FileNotices.h"
#include "game/app/ProfileCheck.h"
#include "tests/app/players_support.h"

namespace fs = std::filesystem;
using namespace playertest;

namespace {

constexpr int64_t kNow = 1767261600LL;

class PlayerRanges : public ::testing::Test {
protected:
    void SetUp() override {
        clock.Set(kNow);
        SetWallClock(&clock);
        ASSERT_TRUE(ShippedTemplate(templ));
        sold = ShippedLargestSold();
        folder = Folder("user");
        path = folder + "players.xml";
        manager.profileTemplate = &templ;
        manager.largestSold = sold;
        gcFileNotices::Instance().Reset();
        // As the game does before it reads: a file is set aside only once
        // its notice is on disk.
        gcFileNotices::Instance().KeepIn(folder);
    }
    void TearDown() override {
        SetWallClock(nullptr);
        gcFileNotices::Instance().Reset();
    }
    static void Put(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
    std::vector<std::string> Kept() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".unreadable-") != std::string::npos) out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // A manager that holds what it reads to the shipped data, as the game's does.
    void Hold(KCPlayerManager& m) const {
        m.profileTemplate = &templ;
        m.largestSold = sold;
    }
    // Loads the file into manager; what was written on standard error.
    std::string LoadSaying(KCPlayerManager& m) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(m.Load(folder));
        return testing::internal::GetCapturedStderr();
    }

    gcManualWallClock clock;
    gcPlayer templ;
    std::map<std::string, int32_t> sold;  // the shipped shop's largest counts
    std::string folder, path;
    KCPlayerManager manager;
};

TEST_F(PlayerRanges, ValuesReadWrongBecomeTheTemplatesAndLivesRefill) {
    std::string longName;
    for (int i = 0; i < 100000; ++i) longName += "\xD0\x81";  // Ё, two bytes each
    Put(path, "<Players current=\"Anna\">"
              "<player name=\"Anna\" sound_volume=\"nan\" music_volume=\"1e30\"><playeritems><item name=\"life\" count=\"5\"/><item name=\"hint_start\" count=\"-2\"/></playeritems>"
              "<levels><level name=\"pack01.01\"><param key=\"stars\" value=\"7\"/><param key=\"score\" value=\"-1\"/>"
              "<param key=\"time\" value=\"1e30\"/></level><level name=\"pack01.02\"><param key=\"stars\" value=\"2\"/>"
              "<param key=\"time\" value=\"nan\"/></level></levels>"
              "<health increment=\"true\" count=\"-5\" countdown=\"1e30\" time_refill_heart=\"1e30\"/>"
              "<statistic><param key=\"money\" value=\"abc\"/><param key=\"money_max\" value=\"99999999999\"/>"
              "<param key=\"hint_use\" value=\"12.5\"/><param key=\"level_time_min\" value=\"-inf\"/></statistic></player>"
              "<player name=\"Bob\" sound_volume=\"-5\" music_volume=\"0.4\"><playeritems><item name=\"life\" count=\"5\"/></playeritems>"
              "<health increment=\"true\" count=\"0\" countdown=\"1e30\" time_refill_heart=\"1800\"/></player>"
              "<player name=\"" + longName + "\"><playeritems><item name=\"life\" count=\"5\"/></playeritems>"
              "<health count=\"99\" time_refill_heart=\"1800\"><lost_name value=\"99999999999\"/></health></player>"
              "</Players>");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(manager.Load(folder));
    const std::string said = testing::internal::GetCapturedStderr();

    ASSERT_EQ(manager.players.size(), 3u);
    gcPlayer& anna = Game(manager.players[0].get());
    EXPECT_EQ(anna.health.count, templ.health.count);  // -5: the template's full lives
    EXPECT_TRUE(anna.health.lostTimes.empty());
    EXPECT_EQ(anna.health.time_refill_heart, templ.health.time_refill_heart);
    EXPECT_EQ(anna.GetItemCount("hint_start"), templ.GetItemCount("hint_start"));
    EXPECT_EQ(anna.statistic.GetString("money"), "0");
    EXPECT_EQ(anna.statistic.GetInt("money_max"), 2147483647);
    EXPECT_EQ(anna.statistic.GetInt("hint_use"), 0);
    EXPECT_EQ(anna.statistic.GetFloat("level_time_min"), 9999.0f);
    EXPECT_EQ(anna.levels["pack01.01"].GetInt("stars"), 3);
    EXPECT_EQ(anna.levels["pack01.01"].GetInt("score"), 0);
    EXPECT_EQ(anna.levels["pack01.01"].GetFloat("time"), 9999.0f);
    EXPECT_EQ(anna.levels["pack01.02"].GetInt("stars"), 2);
    EXPECT_EQ(anna.levels["pack01.02"].GetFloat("time"), 9999.0f);
    EXPECT_EQ(anna.soundVolume, templ.soundVolume);  // nan
    EXPECT_EQ(anna.musicVolume, 1.0f);               // 1e30: the loudest
    // And she plays on: a life lost starts its refill.
    ASSERT_TRUE(anna.health.LoseLife());
    EXPECT_TRUE(anna.health.increment);
    EXPECT_DOUBLE_EQ(anna.health.countdown, 1800.0);

    // No lives and nothing queued: they come back one by one from now.
    gcPlayer& bob = Game(manager.players[1].get());
    EXPECT_EQ(bob.health.count, 0);
    EXPECT_EQ(bob.soundVolume, templ.soundVolume);  // -5
    EXPECT_EQ(bob.musicVolume, 0.4f);
    EXPECT_EQ(bob.health.lostTimes.size(), 5u);
    ASSERT_TRUE(manager.SelectByName(u"Bob"));
    EXPECT_TRUE(bob.health.increment);
    EXPECT_DOUBLE_EQ(bob.health.countdown, 1800.0);
    clock.Advance(1800);
    bob.health.Update();
    EXPECT_EQ(bob.health.count, 1);

    // The long name is cut to what the name entry takes, whole characters.
    gcPlayer& cut = Game(manager.players[2].get());
    EXPECT_EQ(cut.name, std::u16string(kPlayerNameLength, u'Ё'));
    EXPECT_EQ(cut.health.count, 5);
    EXPECT_TRUE(cut.health.lostTimes.empty());

    // One line per key, naming the file, the player and the key.
    EXPECT_NE(said.find("players: \"" + path + "\": player \"Anna\": \"statistic money\" \"abc\" is not a whole number; 0 used\n"),
              std::string::npos) << said;
    for (const char* key : {"\"health count\" \"-5\"", "\"item hint_start\"", "\"statistic money_max\"", "\"statistic hint_use\"",
                            "\"statistic level_time_min\"", "\"level pack01.01 stars\" \"7\"", "\"level pack01.01 score\"",
                            "\"level pack01.01 time\"", "\"level pack01.02 time\"", "\"health countdown\"",
                            "\"health time_refill_heart\"", "player \"Bob\": \"health count\"", "\"sound_volume\" \"nan\"",
                            "\"music_volume\" \"1e30\" is above 1", "\"sound_volume\" \"-5\" is below 0", "\": \"name\""})
        EXPECT_NE(said.find(key), std::string::npos) << key << "\n" << said;
    // The long name is not written out whole; the file's name each line
    // quotes is as long as the folder the test runs in, so it is not counted.
    std::string unnamed = said;
    for (std::size_t at = unnamed.find(path); at != std::string::npos; at = unnamed.find(path, at)) unnamed.erase(at, path.size());
    EXPECT_LT(unnamed.size(), 8000u);

    // The file saved from here reads back with nothing to mend.
    manager.MarkLoaded();
    ASSERT_TRUE(manager.Save(folder));
    KCPlayerManager again;
    Hold(again);
    EXPECT_EQ(LoadSaying(again), "");
    EXPECT_LT(Slurp(path).size(), 8000u);
}

// The items the game uses as sizes and limits (lives, errors, hints) stay
// between what a new player has and the most the shop sells; a profile
// without an items list has the template's.
TEST_F(PlayerRanges, ItemCountsStayWithinWhatTheShippedDataGives) {
    ASSERT_GT(sold.at("life"), templ.GetItemCount("life"));  // the shop sells lives
    const auto least = [&](const char* item) { return templ.GetItemCount(item); };
    const auto most = [&](const char* item) { return std::max(least(item), sold.count(item) ? sold.at(item) : 0); };
    struct Case {
        const char* name;
        std::string items;  // the "playeritems" element, if any
        int32_t life, error, hints;
        bool said;  // a line on standard error
    };
    const std::vector<Case> cases {
        {"none", "", least("life"), least("error"), least("hint_start"), false},
        {"huge", "<playeritems><item name=\"life\" count=\"2147483647\"/><item name=\"error\" count=\"2147483647\"/>"
                 "<item name=\"hint_start\" count=\"2147483647\"/></playeritems>",
         most("life"), most("error"), most("hint_start"), true},
        {"low", "<playeritems><item name=\"life\" count=\"0\"/><item name=\"error\" count=\"-1\"/>"
                "<item name=\"hint_start\" count=\"x\"/></playeritems>",
         least("life"), least("error"), least("hint_start"), true},
        {"bought", "<playeritems><item name=\"life\" count=\"" + std::to_string(most("life")) + "\"/>"
                   "<item name=\"error\" count=\"" + std::to_string(most("error")) + "\"/></playeritems>",
         most("life"), most("error"), least("hint_start"), false},
        {"uncounted", "<playeritems><item name=\"life\"/><item name=\"other\" count=\"7\"/></playeritems>",
         least("life"), least("error"), least("hint_start"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(path, std::string("<Players><player name=\"") + c.name + "\">" + c.items + "</player></Players>");
        KCPlayerManager m;
        Hold(m);
        const std::string said = LoadSaying(m);
        ASSERT_EQ(m.players.size(), 1u);
        const gcPlayer& p = Game(m.players[0].get());
        EXPECT_EQ(p.GetItemCount("life"), c.life);
        EXPECT_EQ(p.GetItemCount("error"), c.error);
        EXPECT_EQ(p.GetItemCount("hint_start"), c.hints);
        EXPECT_EQ(p.health.count, c.life);  // no "health": full lives
        EXPECT_EQ(!said.empty(), c.said) << said;
    }
    EXPECT_EQ(templ.GetItemCount("life"), 5);
    EXPECT_EQ(sold.at("life"), 8);
}

// A life count of 2,147,483,647 with none left, and a file's long list of
// refills, queue no more refills than the shop's most lives, and those come
// back one by one.
TEST_F(PlayerRanges, AHugeLifeCountQueuesOnlyTheLivesTheShopSells) {
    std::string refills;
    for (int i = 0; i < 1000; ++i) refills += "<lost_name value=\"" + std::to_string(kNow - 10 + i % 10) + "\"/>";
    Put(path, "<Players current=\"Huge\">"
              "<player name=\"Huge\"><playeritems><item name=\"life\" count=\"2147483647\"/></playeritems>"
              "<health count=\"0\" time_refill_heart=\"1800\"/></player>"
              "<player name=\"Listed\"><playeritems><item name=\"life\" count=\"2147483647\"/></playeritems>"
              "<health count=\"2147483647\" time_refill_heart=\"1800\">" + refills + "</health></player>"
              "<player name=\"Short\"><playeritems><item name=\"life\" count=\"2147483647\"/></playeritems>"
              "<health count=\"1\" time_refill_heart=\"1800\">" + refills + "</health></player></Players>");
    const std::string said = LoadSaying(manager);
    ASSERT_EQ(manager.players.size(), 3u);
    const int32_t lives = sold.at("life");
    gcPlayer& huge = Game(manager.players[0].get());
    gcPlayer& listed = Game(manager.players[1].get());
    gcPlayer& shortOf = Game(manager.players[2].get());
    EXPECT_EQ(huge.health.GetMaximum(), lives);
    EXPECT_EQ(huge.health.count, 0);
    EXPECT_EQ(huge.health.lostTimes.size(), static_cast<std::size_t>(lives));
    EXPECT_EQ(listed.health.count, lives);
    EXPECT_TRUE(listed.health.lostTimes.empty());
    EXPECT_EQ(shortOf.health.lostTimes.size(), static_cast<std::size_t>(lives - 1));
    EXPECT_NE(said.find("\"item life\" \"2147483647\" is above " + std::to_string(lives)), std::string::npos) << said;

    // The current one plays on: a life back every period, the shop sells the
    // next tier no more.
    ASSERT_EQ(manager.currentPlayer, &huge);
    EXPECT_TRUE(huge.health.increment);
    EXPECT_DOUBLE_EQ(huge.health.countdown, 1800.0);
    clock.Advance(1800);
    huge.health.Update();
    EXPECT_EQ(huge.health.count, 1);
    EXPECT_EQ(huge.health.lostTimes.size(), static_cast<std::size_t>(lives - 1));
    ASSERT_TRUE(huge.health.LoseLife());
    EXPECT_EQ(huge.health.lostTimes.size(), static_cast<std::size_t>(lives));
    huge.health.RefillAll();
    EXPECT_EQ(huge.health.count, lives);

    // What is saved is small and reads back as it was.
    manager.MarkLoaded();
    ASSERT_TRUE(manager.Save(folder));
    EXPECT_LT(Slurp(path).size(), 8000u);
    KCPlayerManager again;
    Hold(again);
    EXPECT_EQ(LoadSaying(again), "");
}

// An attribute the file does not give is not wrong: the template's value is
// used without a word, at every read.
TEST_F(PlayerRanges, AbsentValuesAreTheTemplatesQuietly) {
    Put(path, "<Players current=\"Anna\">"
              "<player name=\"Anna\"><playeritems><item name=\"life\" count=\"5\"/></playeritems><health count=\"5\"/>"
              "<statistic><param key=\"money\"/></statistic><levels><level name=\"pack01.01\"><param key=\"stars\"/></level></levels>"
              "</player>"
              "<player name=\"Bob\"><health/></player>"
              "<player name=\"Cleo\"/></Players>");
    for (int read = 0; read < 2; ++read) {
        KCPlayerManager m;
        Hold(m);
        EXPECT_EQ(LoadSaying(m), "") << read;
        ASSERT_EQ(m.players.size(), 3u);
        for (const auto& p : m.players) {
            const gcPlayer& g = Game(p.get());
            EXPECT_EQ(g.health.time_refill_heart, templ.health.time_refill_heart) << g.GetNameUtf8();
            EXPECT_EQ(g.health.count, templ.health.count) << g.GetNameUtf8();
            EXPECT_EQ(g.items, templ.items) << g.GetNameUtf8();
        }
        m.MarkLoaded();
        ASSERT_TRUE(m.Save(folder));
    }
}

// Long names cut to what the name entry takes can meet; so can names whose
// bad UTF-8 reads the same, and profiles without a name. Every one is kept
// under a name of its own, the file's current player stays current, and a
// name the file gives twice keeps its first profile only.
TEST_F(PlayerRanges, NamesThatMeetOnceReadAreAllKeptAndTheCurrentStaysCurrent) {
    const auto profile = [](const std::string& name, int money) {
        return "<player name=\"" + name + "\"><statistic><param key=\"money\" value=\"" + std::to_string(money) +
               "\"/></statistic></player>";
    };
    Put(path, "<Players current=\"KilroyWasHere123y\">" + profile("KilroyWasHere123x", 1) + profile("KilroyWasHere123y", 2) +
              profile("KilroyWasHere12", 3) + profile("KilroyWasHere123x", 4) + "<player><statistic><param key=\"money\" "
              "value=\"5\"/></statistic></player>" + profile("", 6) + profile("\xC3\xC3", 7) + profile("\xFF\xFE", 8) +
              "</Players>");
    const std::vector<std::u16string> names {u"KilroyWasHere~2", u"KilroyWasHere~3", u"KilroyWasHere12", u"player",
                                             u"player~2", u"\uFFFD\uFFFD", u"\uFFFD\uFFFD~2"};
    const std::vector<int> money {1, 2, 3, 5, 6, 7, 8};
    const auto expectKept = [&](KCPlayerManager& m) {
        ASSERT_EQ(m.GetPlayerNames(), names);
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(Game(m.players[i].get()).statistic.GetInt("money"), money[i]) << i;
            EXPECT_EQ(gcCutName(names[i], kPlayerNameLength), names[i]);  // fits the name entry
        }
        ASSERT_NE(m.currentPlayer, nullptr);
        EXPECT_EQ(m.currentPlayer->name, u"KilroyWasHere~3");
    };
    const std::string said = LoadSaying(manager);
    expectKept(manager);
    for (const char* line : {"player \"KilroyWasHere123y\": \"name\" \"KilroyWasHere123y\" reads as \"KilroyWasHere12\", "
                             "another profile's name; \"KilroyWasHere~3\" used",
                             "player \"KilroyWasHere123x\": \"name\" \"KilroyWasHere123x\" is an earlier profile's name too; "
                             "this profile is not read",
                             "\"name\" \"\" is empty; \"player~2\" used", "is not valid UTF-8"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;

    // Saved and read again, twice: nothing changes and nothing is said.
    std::vector<std::unique_ptr<KCPlayerManager>> reads;
    KCPlayerManager* last = &manager;
    for (int i = 0; i < 2; ++i) {
        last->MarkLoaded();
        ASSERT_TRUE(last->Save(folder));
        last = reads.emplace_back(std::make_unique<KCPlayerManager>()).get();
        Hold(*last);
        EXPECT_EQ(LoadSaying(*last), "") << i;
        expectKept(*last);
    }
}

// The shipped name entry takes no more than the profiles keep.
TEST_F(PlayerRanges, TheNameEntryTakesWhatAProfileKeeps) {
    pugi::xml_document doc;
    const std::string file = std::string(VANTOR_SOURCE_DIR) + "/Resources/data/share/screens/menu/window_players_editbox.xml";
    ASSERT_TRUE(doc.load_file(file.c_str())) << file;
    const pugi::xml_node box = doc.find_node([](pugi::xml_node n) { return std::string(n.name()) == "LINEBOX"; });
    ASSERT_TRUE(box);
    EXPECT_EQ(box.attribute("MAXLEN").as_uint(), kPlayerNameLength);
}

TEST_F(PlayerRanges, BothCopiesBrokenAreKeptAsideAndThePlayerIsTold) {
    Put(path, "<Players><player name=\"Anna\"");
    Put(path + ".bak", "not xml at all");
    EXPECT_FALSE(manager.Load(folder));
    EXPECT_TRUE(manager.IsLoaded());
    const std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 2u);
    auto AddAndSave = [&](const char16_t* name) {
        auto p = std::make_unique<gcPlayer>(templ);
        p->name = name;
        manager.AddPlayer(std::move(p));
        ASSERT_TRUE(manager.Save(folder));
    };
    AddAndSave(u"new");
    AddAndSave(u"newer");  // this save makes a backup: the damaged one is not under it
    ASSERT_EQ(Kept(), kept);
    std::vector<std::string> contents {Slurp(kept[0]), Slurp(kept[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string> {"<Players><player name=\"Anna\"", "not xml at all"}));

    const std::vector<std::string> notes = gcFileNotices::Instance().PendingReadNotices();
    ASSERT_EQ(notes.size(), 1u);
    for (const std::string& k : kept)
        EXPECT_NE(notes[0].find(gcFileNotices::ShortenedPath(k)), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("could not be read"), std::string::npos);
}

// Names, level names and the folder's path reach the lines on standard error
// with their control characters escaped: a profile file cannot clear the
// terminal or retitle it.
TEST_F(PlayerRanges, LinesQuotingTheFileShowItsControlCharactersEscaped) {
    const std::string marked = Folder("user\x1b[7m");
    Put(marked + "players.xml",
        "<Players><player name=\"\x1b[2J\x1b]0;owned\x07 and more to cut\"/>"
        "<player name=\"Anna\"><levels><level name=\"pack&#x1b;[31m.01\"><param key=\"stars\" value=\"7\"/></level>"
        "</levels></player><player name=\"\x1b[Kdup\"/><player name=\"\x1b[Kdup\"/></Players>");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(manager.Load(marked));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
    EXPECT_EQ(said.find('\x07'), std::string::npos) << said;
    for (const std::string& line :
         {"players: \"" + folder.substr(0, folder.size() - 1) + "\\x1b[7m/players.xml\": player \"\\x1b[2J\\x1b]0;owned\\x07 \": "
          "\"name\" \"\\x1b[2J\\x1b]0;owned\\x07 and more to cut\" is longer than 15 characters; "
          "\"\\x1b[2J\\x1b]0;owned\\x07 \" used\n",
          std::string("player \"Anna\": \"level pack\\x1b[31m.01 stars\" \"7\" is above 3; 3 used\n"),
          std::string("player \"\\x1b[Kdup\": \"name\" \"\\x1b[Kdup\" is an earlier profile's name too")})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

TEST_F(PlayerRanges, AProfilesFileThatIsALinkIsWrittenThrough) {
    const std::string elsewhere = Folder("synced") + "players.xml";
    KCPlayerManager first;
    first.MarkLoaded();
    first.AddPlayer(RichPlayer(u"Anna"));
    ASSERT_TRUE(first.Save(Folder("synced")));
    fs::create_symlink(elsewhere, path);

    ASSERT_TRUE(manager.Load(folder));
    manager.AddPlayer(RichPlayer(u"Bob"));
    ASSERT_TRUE(manager.Save(folder));
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_NE(Slurp(elsewhere).find("name=\"Bob\""), std::string::npos);
    EXPECT_TRUE(gcFileNotices::Instance().PendingReadNotices().empty());

    // The linked file gone: the link is kept aside and the player told.
    fs::remove(elsewhere);
    KCPlayerManager later;
    later.Load(folder);
    ASSERT_EQ(later.GetPlayerNames(), (std::vector<std::u16string> {u"Anna"}));  // from the backup
    const std::vector<std::string> kept = Kept();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(fs::is_symlink(kept[0]));
    const std::vector<std::string> notes = gcFileNotices::Instance().PendingReadNotices();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(gcFileNotices::ShortenedPath(kept[0])), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("backup"), std::string::npos) << notes[0];
}

}  // namespace
