// The pack catalogue over a Resources folder of packs: groups and numbers
// by folder name, look-ups, the current pack, progress moved between the
// packs and players (nothing carried over from the player before), the
// rules of a won level with and without the star rule, and its place in the
// game context.
#include "tests/app/packs_support.h"

#include "engine/engine/GameContext.h"
#include "game/app/Player.h"
#include "game/gameplay/Stars.h"

using namespace gcKeys;
using packtest::PackSpec;
using packtest::PackTest;

namespace {

class CatalogueTest : public PackTest {
protected:
    void SetUp() override {
        PackTest::SetUp();
        if (HasFatalFailure()) return;
        // Two-level packs needing 0, 6 and 12 stars; the second described
        // as locked. Sorted: Pack03 pack01 pack02 package sounds tutorial01.
        packtest::WritePack(PackSpec{"pack01", 2, {"01.xml", "02.xml"}, ""});
        packtest::WritePack(PackSpec{"pack02", 2, {"01.xml", "02.xml"},
                                     "<param key=\"is_lock\" value=\"true\"/><param key=\"condition_to_pass\" value=\"6\"/>"});
        packtest::WritePack(PackSpec{"package", 2, {"01.xml", "02.xml"},
                                     "<param key=\"is_lock\" value=\"true\"/><param key=\"condition_to_pass\" value=\"12\"/>"});
        packtest::WritePack(PackSpec{"tutorial01", 2, {"01.xml", "02.xml"}, ""});
        packtest::WritePack(PackSpec{"Pack03", 1, {"01.xml"}, ""});
        gfxtest::WriteResource("sounds/click.ogg", "x");
        gfxtest::WriteResource("pack_notes.txt", "a file, not a folder");
        MountMain();
        ASSERT_TRUE(catalogue.Load(nullptr, "pack.xml"));
    }
    void TearDown() override {
        catalogue.Unload();
        PackTest::TearDown();
    }
    KCPack& Pack(const char* name, int group = 0) {
        KCPack* p = catalogue.FindPack(name, group);
        EXPECT_NE(p, nullptr) << name;
        return *p;
    }
    KCLevel& Level(const std::string& name) {
        KCPack& pack = Pack(name.substr(0, name.find('.')).c_str(), name.rfind("tutorial", 0) == 0 ? 1 : 0);
        return *pack.FindLevel(name);
    }
    static KCPropertyMap Record(bool open, uint32_t stars, uint32_t score, float time) {
        KCPropertyMap r;
        r.SetBool(kIsOpen, open);
        r.SetUInt(kStars, stars);
        r.SetUInt(kScore, score);
        r.SetFloat(kTime, time);
        return r;
    }
    // Wins the named level.
    void Win(const std::string& level, int32_t errors, float time, bool starRule) {
        ASSERT_TRUE(catalogue.SetCurrentLevel(level));
        catalogue.RecordWin(gcStarsForErrors(errors), time, starRule);
    }

    KCPackCatalogue catalogue;
};

}  // namespace

TEST_F(CatalogueTest, FoldersMakeGroupsNumberedInListingOrder) {
    EXPECT_FALSE(catalogue.Load(nullptr, "pack.xml"));
    const auto& normal = catalogue.GetGroup(0);
    ASSERT_EQ(normal.size(), 3u);
    const char* names[] = {"pack01", "pack02", "package"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(normal[i].Name(), names[i]);
        EXPECT_EQ(normal[i].properties.GetUInt(kNumber), i + 1);
        EXPECT_EQ(normal[i].group, 0);
    }
    ASSERT_EQ(catalogue.GetGroup(1).size(), 1u);
    EXPECT_EQ(catalogue.GetGroup(1)[0].Name(), "tutorial01");
    EXPECT_EQ(catalogue.GetGroup(1)[0].properties.GetUInt(kNumber), 1u);
    EXPECT_EQ(catalogue.FindPack("Pack03", 0), nullptr);
    EXPECT_EQ(catalogue.FindPack("sounds", 0), nullptr);
    EXPECT_EQ(catalogue.FindPack("tutorial01", 0), nullptr);
    EXPECT_EQ(catalogue.FindPack("pack01", 7), nullptr);
    EXPECT_TRUE(catalogue.GetGroup(7).empty());
    EXPECT_EQ(catalogue.GetPack("pack02", 0), &normal[1]);

    EXPECT_TRUE(catalogue.Unload());
    EXPECT_FALSE(catalogue.Unload());
    EXPECT_TRUE(catalogue.GetGroup(0).empty());
    EXPECT_EQ(catalogue.currentPack, nullptr);
    EXPECT_TRUE(catalogue.Load(nullptr, "pack.xml"));
    EXPECT_EQ(catalogue.GetGroup(0).size(), 3u);
}

TEST_F(CatalogueTest, CurrentLevelAndNextPack) {
    EXPECT_EQ(catalogue.CurrentLevel(), nullptr);
    EXPECT_FALSE(catalogue.HasNextPack());
    // An unknown pack never leaves the catalogue without a pack.
    EXPECT_FALSE(catalogue.SetCurrentLevel("nothing.01"));
    EXPECT_EQ(catalogue.currentPack, &Pack("pack01"));
    ASSERT_TRUE(catalogue.SetCurrentLevel("pack02.02"));
    EXPECT_EQ(catalogue.currentPack, &Pack("pack02"));
    EXPECT_EQ(catalogue.CurrentLevel(), Pack("pack02").LevelAt(1));
    EXPECT_TRUE(catalogue.HasNextPack());
    EXPECT_EQ(catalogue.GetNextPack(), &Pack("package"));
    EXPECT_FALSE(catalogue.SetCurrentLevel("nothing.01"));
    EXPECT_EQ(catalogue.currentPack, &Pack("pack02"));
    // A level the pack lacks: the pack stays current, with no level.
    EXPECT_FALSE(catalogue.SetCurrentLevel("pack02.09"));
    EXPECT_EQ(catalogue.currentPack, &Pack("pack02"));
    EXPECT_EQ(catalogue.CurrentLevel(), nullptr);
    ASSERT_TRUE(catalogue.SetCurrentLevel("tutorial01.01"));
    EXPECT_EQ(catalogue.currentPack->group, 1);
    EXPECT_FALSE(catalogue.HasNextPack());
    ASSERT_TRUE(catalogue.SetCurrentLevel("package.01"));
    EXPECT_FALSE(catalogue.HasNextPack());
    EXPECT_EQ(catalogue.GetNextPack(), nullptr);
}

TEST_F(CatalogueTest, ProgressComesFromTheCurrentPlayerOnly) {
    KCPlayer first;
    first.SetLevelRecord("pack01.01", Record(true, 2, 140, 61.5f));
    first.SetLevelRecord("pack02.01", Record(true, 3, 90, 30.0f));
    // Tutorial levels count for no star total (the star trophies say so).
    first.SetLevelRecord("tutorial01.01", Record(true, 3, 90, 20.0f));
    KCPropertyMap unlocked;
    unlocked.SetString(kIsLock, "0");
    first.SetPackRecord("pack02", unlocked);
    KCPlayer second;
    second.SetLevelRecord("pack01.01", Record(true, 0, 0, 9999.0f));

    catalogue.LoadProgress(&first);
    EXPECT_TRUE(Pack("pack01").IsOpen());
    EXPECT_TRUE(Pack("pack02").IsOpen());
    EXPECT_FALSE(Pack("pack02").IsLocked());
    EXPECT_FALSE(Pack("package").IsOpen());
    EXPECT_TRUE(Pack("package").IsLocked());  // no record: as described
    EXPECT_EQ(Level("pack01.01").Stars(), 2u);
    EXPECT_EQ(Level("pack01.01").properties.GetUInt(kScore), 140u);
    EXPECT_FLOAT_EQ(Level("pack01.01").properties.GetFloat(kTime), 61.5f);
    EXPECT_FALSE(Level("pack01.02").IsOpen());
    EXPECT_TRUE(Level("tutorial01.02").IsOpen());
    EXPECT_EQ(catalogue.GetTotalStars(), 5);
    EXPECT_EQ(catalogue.GetTotalThreeStars(), 1);

    // The next player sees only their own records, whatever the first had.
    catalogue.LoadProgress(&second);
    EXPECT_TRUE(Pack("pack01").IsOpen());
    EXPECT_FALSE(Pack("pack02").IsOpen());
    EXPECT_TRUE(Pack("pack02").IsLocked());
    EXPECT_EQ(Level("pack02.01").Stars(), 0u);
    EXPECT_EQ(Level("pack01.01").Stars(), 0u);
    EXPECT_FLOAT_EQ(Level("pack02.01").properties.GetFloat(kTime), 9999.0f);
    EXPECT_EQ(catalogue.GetTotalStars(), 0);
    // No player at all: every state as the data describe it.
    catalogue.LoadProgress(nullptr);
    EXPECT_FALSE(Pack("pack01").IsOpen());
    EXPECT_TRUE(Pack("tutorial01", 1).IsOpen());
}

TEST_F(CatalogueTest, SavedProgressRoundTripsThroughAPlayer) {
    KCPlayer player;
    KCPropertyMap gone;
    gone.SetBool(kIsOpen, true);
    player.SetLevelRecord("oldpack.01", gone);
    catalogue.LoadProgress(&player);
    Level("pack01.01").properties.SetBool(kIsOpen, true);
    Level("pack01.01").properties.SetUInt(kStars, 3);
    Level("pack01.01").properties.SetUInt(kScore, 77);
    Level("pack01.01").properties.SetFloat(kTime, 12.25f);
    Level("pack01.01").properties.SetUInt(kPlayCount, 4);
    Pack("pack02").properties.SetBool(kIsLock, false);
    catalogue.SaveProgress(&player);
    catalogue.SaveProgress(nullptr);  // nothing to write to

    const KCPropertyMap& r = player.levels.at("pack01.01");
    EXPECT_EQ(r.size(), 4u);  // "play_count" is not kept
    EXPECT_EQ(r.GetUInt(kStars), 3u);
    EXPECT_EQ(r.GetUInt(kScore), 77u);
    EXPECT_FLOAT_EQ(r.GetFloat(kTime), 12.25f);
    EXPECT_TRUE(r.GetBool(kIsOpen));
    EXPECT_EQ(player.packs.at("pack02").size(), 1u);
    EXPECT_FALSE(player.packs.at("pack02").GetBool(kIsLock));
    EXPECT_EQ(player.levels.count("tutorial01.02"), 1u);
    EXPECT_EQ(player.levels.count("oldpack.01"), 1u);  // records of packs gone stay

    KCPlayer other;
    catalogue.LoadProgress(&other);
    EXPECT_EQ(Level("pack01.01").Stars(), 0u);
    catalogue.LoadProgress(&player);
    EXPECT_EQ(Level("pack01.01").Stars(), 3u);
    EXPECT_FALSE(Pack("pack02").IsLocked());
    EXPECT_FLOAT_EQ(Level("pack01.01").properties.GetFloat(kTime), 12.25f);
}

TEST_F(CatalogueTest, WinningOpensTheNextLevelThenTheNextPack) {
    catalogue.LoadProgress(nullptr);
    Win("pack01.01", 0, 40.0f, false);
    EXPECT_EQ(Level("pack01.01").Stars(), 3u);
    EXPECT_TRUE(Level("pack01.02").IsOpen());
    EXPECT_FALSE(Pack("pack02").IsOpen());
    // Worse again: the best stars and time stay.
    Win("pack01.01", 2, 55.0f, false);
    EXPECT_EQ(Level("pack01.01").Stars(), 3u);
    EXPECT_FLOAT_EQ(Level("pack01.01").properties.GetFloat(kTime), 40.0f);
    Win("pack01.01", 5, 20.0f, false);
    EXPECT_FLOAT_EQ(Level("pack01.01").properties.GetFloat(kTime), 20.0f);
    // The pack's last level opens and unlocks the next pack and its first level.
    Win("pack01.02", 1, 30.0f, false);
    EXPECT_EQ(Level("pack01.02").Stars(), 2u);
    EXPECT_TRUE(Pack("pack02").IsOpen());
    EXPECT_FALSE(Pack("pack02").IsLocked());
    EXPECT_TRUE(Level("pack02.01").IsOpen());
    EXPECT_FALSE(Pack("package").IsOpen());
    // The last pack's last level opens nothing further.
    Win("package.02", 0, 30.0f, false);
    EXPECT_TRUE(Pack("package").IsLocked());
    EXPECT_TRUE(Pack("tutorial01", 1).IsOpen());
    // Tutorial stars never count.
    Win("tutorial01.01", 0, 5.0f, false);
    EXPECT_EQ(catalogue.GetTotalStars(), 8);
    // Without a current level nothing happens.
    catalogue.SetCurrentLevel("pack01.99");
    catalogue.RecordWin(3, 1.0f, false);
}

TEST_F(CatalogueTest, StarRuleOpensEveryPackWhoseConditionTheTotalReaches) {
    catalogue.LoadProgress(nullptr);
    Win("pack01.01", 0, 10.0f, true);
    EXPECT_TRUE(Pack("pack01").IsOpen());  // condition 0
    EXPECT_FALSE(Pack("pack02").IsOpen());
    // The last level of a pack opens no next pack under the star rule.
    Win("pack01.02", 2, 10.0f, true);
    EXPECT_EQ(catalogue.GetTotalStars(), 4);
    EXPECT_FALSE(Pack("pack02").IsOpen());
    EXPECT_TRUE(Pack("pack02").IsLocked());
    Win("pack01.02", 0, 10.0f, true);  // 6 stars
    EXPECT_TRUE(Pack("pack02").IsOpen());
    EXPECT_FALSE(Pack("pack02").IsLocked());
    EXPECT_TRUE(Level("pack02.01").IsOpen());
    EXPECT_FALSE(Pack("package").IsOpen());
    EXPECT_TRUE(Pack("package").IsLocked());
}

TEST_F(CatalogueTest, GameContextHoldsOneCatalogue) {
    KCGameContext context;
    KCPackCatalogue& installed = InstallPackCatalogue(context);
    EXPECT_EQ(&InstallPackCatalogue(context), &installed);
    EXPECT_EQ(context.packCatalogue.get(), &installed);
    EXPECT_FALSE(installed.loaded);
}
