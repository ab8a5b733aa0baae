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
        folder = Folder("user");
        path = folder + "players.xml";
        manager.profileTemplate = &templ;
        gcFileNotices::Instance().Reset();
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

    gcManualWallClock clock;
    gcPlayer templ;
    std::string folder, path;
    KCPlayerManager manager;
};

TEST_F(PlayerRanges, ValuesReadWrongBecomeTheTemplatesAndLivesRefill) {
    std::string longName;
    for (int i = 0; i < 100000; ++i) longName += "\xD0\x81";  // Ё, two bytes each
    Put(path, "<Players current=\"Anna\">"
              "<player name=\"Anna\"><playeritems><item name=\"life\" count=\"5\"/><item name=\"hint_start\" count=\"-2\"/></playeritems>"
              "<levels><level name=\"pack01.01\"><param key=\"stars\" value=\"7\"/><param key=\"score\" value=\"-1\"/>"
              "<param key=\"time\" value=\"1e30\"/></level><level name=\"pack01.02\"><param key=\"stars\" value=\"2\"/>"
              "<param key=\"time\" value=\"nan\"/></level></levels>"
              "<health increment=\"true\" count=\"-5\" countdown=\"1e30\" time_refill_heart=\"1e30\"/>"
              "<statistic><param key=\"money\" value=\"abc\"/><param key=\"money_max\" value=\"99999999999\"/>"
              "<param key=\"hint_use\" value=\"12.5\"/><param key=\"level_time_min\" value=\"-inf\"/></statistic></player>"
              "<player name=\"Bob\"><playeritems><item name=\"life\" count=\"5\"/></playeritems>"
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
    // And she plays on: a life lost starts its refill.
    ASSERT_TRUE(anna.health.LoseLife());
    EXPECT_TRUE(anna.health.increment);
    EXPECT_DOUBLE_EQ(anna.health.countdown, 1800.0);

    // No lives and nothing queued: they come back one by one from now.
    gcPlayer& bob = Game(manager.players[1].get());
    EXPECT_EQ(bob.health.count, 0);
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
                            "\"health time_refill_heart\"", "player \"Bob\": \"health count\"", "\": \"name\""})
        EXPECT_NE(said.find(key), std::string::npos) << key << "\n" << said;
    EXPECT_LT(said.size(), 8000u);  // the long name is not written out whole

    // The file saved from here reads back with nothing to mend.
    manager.MarkLoaded();
    ASSERT_TRUE(manager.Save(folder));
    KCPlayerManager again;
    again.profileTemplate = &templ;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(again.Load(folder));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(Slurp(path).size(), 8000u);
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
    for (const std::string& k : kept) EXPECT_NE(notes[0].find(k), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("could not be read"), std::string::npos);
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
    EXPECT_NE(notes[0].find(kept[0]), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("backup"), std::string::npos) << notes[0];
}

}  // namespace
