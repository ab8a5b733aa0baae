#pragma once
// Shared pieces of the player tests: a delegate that records its calls, a
// profile with every field set, and a field-by-field comparison.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/TextUtils.h"
#include "engine/resources/SafeFile.h"
#include "game/app/GamePlayer.h"
#include "game/app/PlayerManager.h"
#include "game/app/Store.h"

namespace playertest {

// A wall-clock second after 2038 at which RichPlayer's lives are consistent:
// the oldest refill began 600 s earlier.
constexpr int64_t kClockNow = 5000000600LL;

struct RecordingDelegate : KIPlayerManagerDelegate {
    std::vector<std::string> calls;  // "current:<name>" or "loaded"
    std::vector<int> livesSeen;      // the current player's lives at each change
    void OnCurrentPlayerChanged(KCPlayerManager*, KCPlayer* player) override {
        calls.push_back("current:" + player->GetNameUtf8());
        livesSeen.push_back(static_cast<gcPlayer*>(player)->health.count);
    }
    void OnPlayersLoaded(KCPlayerManager*) override { calls.push_back("loaded"); }
};

// A fresh, empty folder below the test's working folder, ending with "/".
inline std::string Folder(const std::string& name) {
    const std::string folder = std::filesystem::current_path().string() + "/" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string Slurp(const std::string& path) {
    std::string bytes;
    KCSafeFile::ReadAll(path, bytes);
    return bytes;
}

inline KCPropertyMap LevelRecord(bool open, unsigned stars, float time) {
    KCPropertyMap record;
    record.SetBool("is_open", open);
    record.SetUInt("stars", stars);
    record.SetUInt("score", stars * 100);
    record.SetFloat("time", time);
    return record;
}

// Every field away from its default; seed varies the values.
inline std::unique_ptr<gcPlayer> RichPlayer(const std::u16string& name, int seed = 1) {
    auto p = std::make_unique<gcPlayer>();
    p->name = name;
    p->soundVolume = 0.25f * static_cast<float>(seed % 4);
    p->musicVolume = 0.75f;
    p->passedTutorial = seed % 2 == 1;
    p->gameCursor = seed % 2 == 0;
    p->inappBought = true;
    p->items["life"] = 5;
    p->items["error"] = 3 + seed;
    p->items["hint_start"] = 2;
    for (int i = 1; i <= 3; ++i) {
        std::string level = "pack01.0";
        level += std::to_string(i);
        p->SetLevelRecord(level, LevelRecord(i <= seed, static_cast<unsigned>(i), 10.5f * i));
    }
    KCPropertyMap pack;
    pack.SetBool("is_lock", seed % 2 == 0);
    p->SetPackRecord("pack01", pack);
    p->statistic.SetInt("money", 40 + seed);
    p->statistic.SetInt("money_max", 90 + seed);
    p->statistic.SetFloat("level_time_min", 12.5f);
    p->health.count = 3;
    p->health.time_refill_heart = 1800;
    p->health.increment = true;
    p->health.countdown = 1200;  // as Update computes it at kClockNow
    p->health.lostTimes = {5000000000LL, 5000001800LL};  // past 2038
    p->paidTrophies = {"achievements_txt_hints01_name", "achievements_txt_pack0" + std::to_string(seed) + "_name"};
    p->paidTrophiesKnown = true;
    return p;
}

inline void ExpectSameRecords(const std::map<std::string, KCPropertyMap>& a, const std::map<std::string, KCPropertyMap>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        EXPECT_EQ(ia->first, ib->first);
        ASSERT_EQ(ia->second.size(), ib->second.size()) << ia->first;
        for (auto ea = ia->second.begin(), eb = ib->second.begin(); ea != ia->second.end(); ++ea, ++eb) {
            EXPECT_EQ(ea->first, eb->first);
            EXPECT_EQ(ea->second.text, eb->second.text) << ia->first << " " << ea->first;
        }
    }
}

inline void ExpectSamePlayer(const gcPlayer& a, const gcPlayer& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_FLOAT_EQ(a.soundVolume, b.soundVolume);
    EXPECT_FLOAT_EQ(a.musicVolume, b.musicVolume);
    EXPECT_EQ(a.passedTutorial, b.passedTutorial);
    EXPECT_EQ(a.gameCursor, b.gameCursor);
    EXPECT_EQ(a.inappBought, b.inappBought);
    EXPECT_EQ(a.items, b.items);
    ExpectSameRecords(a.levels, b.levels);
    ExpectSameRecords(a.packs, b.packs);
    ASSERT_EQ(a.statistic.size(), b.statistic.size());
    for (const auto& [key, value] : a.statistic.GetEntries()) EXPECT_EQ(value.text, b.statistic.GetString(key)) << key;
    EXPECT_EQ(a.health.count, b.health.count);
    EXPECT_EQ(a.health.time_refill_heart, b.health.time_refill_heart);
    EXPECT_EQ(a.health.increment, b.health.increment);
    EXPECT_DOUBLE_EQ(a.health.countdown, b.health.countdown);
    EXPECT_EQ(a.health.lostTimes, b.health.lostTimes);
    EXPECT_EQ(a.paidTrophies, b.paidTrophies);
    EXPECT_EQ(a.paidTrophiesKnown, b.paidTrophiesKnown);
}

inline gcPlayer& Game(KCPlayer* player) { return *static_cast<gcPlayer*>(player); }

// The path of the shipped data file that the edition names under key (a
// resource name "<folder> <file>"), or else of fallback.
inline std::string ShippedFile(const char* key, const std::string& fallback) {
    const std::string resources = std::string(VANTOR_SOURCE_DIR) + "/Resources/";
    pugi::xml_document editions;
    std::string name = fallback;
    if (editions.load_file((resources + "data/share/main/other/editions.xml").c_str()))
        name = editions.document_element().child("edition").find_child_by_attribute("param", "key", key)
                   .attribute("value").as_string();
    EXPECT_NE(name.find(' '), std::string::npos) << name;
    return resources + name.substr(0, name.find(' ')) + "/" + name.substr(name.find(' ') + 1);
}

// The shipped template for new players; false when it does not read.
inline bool ShippedTemplate(gcPlayer& templ) {
    pugi::xml_document doc;
    if (!doc.load_file(ShippedFile("player", "data/share/main/other player.xml").c_str())) return false;
    templ.LoadXml(doc.document_element());
    return true;
}

// The largest count of each item the shipped shop sells.
inline std::map<std::string, int32_t> ShippedLargestSold() {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(ShippedFile("store", "data/share/main/other store.xml").c_str()));
    KCStoreCatalogue shop;
    LoadStoreItems(shop, doc.document_element());
    return LargestValuesSold(shop);
}

}  // namespace playertest
