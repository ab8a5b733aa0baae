#pragma once
// Shared set-up of the level-in-play tests: the frame fixture (renderer on
// the recording device, resource manager, a digit font), the level fixture
// files in the Resources folder, an input state, a fake game object behind
// the gameplay's host seam, fake controls, and a log of the game events.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Property.h"
#include "engine/platform/Input.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/Gameplay.h"
#include "tests/gameplay/FrameTestSupport.h"

namespace leveltest {

// The game object as the level sees it: maps for the player, the level and
// a log of every call.
class FakeHost : public gcGameplayHost {
public:
    KCPropertyMap items;
    KCPropertyMap statistics;
    KCPropertyMap level;
    // When false, the items and statistics are handed out as null and the stat calls are logged
    // without changing a value. Lives and music volume are still answered.
    bool hasPlayer = true;
    int32_t lives = 3;
    float musicVolume = 5.0f;
    bool tutorial = false;
    std::string background;
    // Windows that exist and are confirm windows.
    std::vector<std::string> confirmWindows;
    bool secondChanceAvailable = false;
    std::vector<std::string> calls;
    // Holds only the questions that were accepted. Answering does not remove one, so a second
    // answer goes to the same request unless a newer one came in.
    std::vector<gcConfirmRequest> asked;
    int32_t lastStars = 0;
    float lastTime = 0.0f;

    FakeHost() {
        items.SetInt("error", 3);
        items.SetInt("hint_start", 1);
        statistics.SetInt("money", 0);
        level.SetInt("play_count", 0);
    }
    KCPropertyMap* PlayerItems() override { return hasPlayer ? &items : nullptr; }
    KCPropertyMap* PlayerStatistics() override { return hasPlayer ? &statistics : nullptr; }
    // The player's operations are the game's; the level's calls are logged.
    void AddPlayerStat(const std::string& key, int32_t n) override {
        // Logged before the player check, so the call shows even without a player. With money at
        // 0, adding 5 logs "AddStat money 5" and leaves money at 5.
        calls.push_back("AddStat " + key + " " + std::to_string(n));
        if (hasPlayer) statistics.SetInt(key, statistics.GetInt(key) + n);
    }
    void ResetPlayerStat(const std::string& key) override {
        calls.push_back("ResetStat " + key);
        if (hasPlayer) statistics.SetInt(key, 0);
    }
    int32_t PlayerLives() const override { return lives; }
    float PlayerMusicVolume() const override { return musicVolume; }
    void SpendLife() override {
        // Logged at zero lives too, while the count stops at 0.
        calls.push_back("SpendLife");
        if (lives > 0) --lives;
    }
    KCPropertyMap* CurrentLevel() override { return &level; }
    std::string PackBackground() const override { return background; }
    bool IsTutorialPack() const override { return tutorial; }
    void RecordWin(int32_t stars, float time) override {
        // The text carries only the stars; the time has to be read from lastTime.
        calls.push_back("RecordWin " + std::to_string(stars));
        lastStars = stars;
        lastTime = time;
    }
    // The first two arguments are not recorded. The numbers in the text are errors, hints used and
    // money, in that order: 1, 0 and 50 give "SetFinishResult 1 0 50".
    void SetFinishResult(bool, float, int32_t errors, int32_t hintsUsed, int32_t money) override {
        calls.push_back("SetFinishResult " + std::to_string(errors) + " " + std::to_string(hintsUsed) + " " +
                        std::to_string(money));
    }
    void ShowFinish() override { calls.push_back("ShowFinish"); }
    void UpdateLevelTrophies() override { calls.push_back("UpdateLevelTrophies"); }
    void UpdateHintTrophy(int32_t hintUse) override { calls.push_back("HintTrophy " + std::to_string(hintUse)); }
    bool AskConfirm(const gcConfirmRequest& request) override {
        // The list starts empty, so each question is refused, with nothing logged, until a test
        // adds the window's name.
        for (const std::string& w : confirmWindows) {
            if (w == request.window) {
                calls.push_back("Ask " + request.window);
                asked.push_back(request);
                return true;
            }
        }
        return false;
    }
    void LeaveToLevels(bool toShop) override { calls.push_back(toShop ? "LeaveToShop" : "LeaveToLevels"); }
    bool SecondChanceAvailable() const override { return secondChanceAvailable; }
    std::u16string SecondChancePrice() const override { return u"0.99"; }
    void BuySecondChance() override { calls.push_back("BuySecondChance"); }
    void TutorialLevelClosed() override { calls.push_back("TutorialLevelClosed"); }
    void TutorialRestarted() override { calls.push_back("TutorialRestarted"); }
    void TutorialNextStep() override { calls.push_back("TutorialNextStep"); }
    void SaveAll() override { calls.push_back("SaveAll"); }
    void SaveBeforeFatalError() override {
        calls.push_back("SaveBeforeFatalError");
        // Written to stderr as well, since the call log is lost if the process ends after this.
        std::fprintf(stderr, "progress saved\n");
    }

    // Compares the whole text, arguments included: "AddStat" alone does not match "AddStat money
    // 5".
    bool Called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
    // Answers the latest question.
    void Answer(int32_t answer) {
        ASSERT_FALSE(asked.empty());
        // A copy, because a callback may ask the next question, and growing the vector could move
        // the request while it is still in use.
        gcConfirmRequest request = asked.back();
        if (request.onShown) request.onShown();
        if (request.onAnswer) request.onAnswer(answer);
    }
};

class FakeControls : public gcGameplayControls {
public:
    bool fill = true;
    std::vector<int32_t> hintCounts;
    std::vector<std::string> commands;
    int32_t downs = 0;
    void OnPointerDown(int32_t) override { ++downs; }
    void OnCommand(const std::deque<std::string>& parts) override {
        // The parts "a" and "b" become "a::b". The separator depends on the text so far, so an
        // empty first part leaves none: "" and "b" give "b".
        std::string joined;
        for (const std::string& p : parts) joined += (joined.empty() ? "" : "::") + p;
        commands.push_back(joined);
    }
    void SetHintCount(int32_t count) override { hintCounts.push_back(count); }
    bool IsFillChecked() const override { return fill; }
};

// Logs the game's event ids in the order they reach it.
class EventLog : public KEL::gListener {
public:
    // Covers ids 4 to 11 and 16 to 24; 12 to 15 are not logged. The handlers are registered before
    // the log joins the bus.
    explicit EventLog(KCEventBus& bus) {
        for (int id : {4, 5, 6, 7, 8, 9, 10, 16, 17, 23, 24}) RegisterClosure(id, Plain(id));
        RegisterHandler<&EventLog::OnCell>(18, this);
        RegisterHandler<&EventLog::OnWrongCell>(19, this);
        RegisterHandler<&EventLog::OnRight>(20, this);
        RegisterHandler<&EventLog::OnWrong>(21, this);
        RegisterHandler<&EventLog::OnUndone>(22, this);
        RegisterHandler<&EventLog::OnBuy>(11, this);
        bus.AddListener(this);
    }
    std::vector<int32_t> ids;
    std::vector<std::string> bought;
    // The ids logged since the last call.
    std::vector<int32_t> Take() {
        std::vector<int32_t> out;
        // The swap empties ids for the next call; bought is left alone and keeps growing.
        out.swap(ids);
        return out;
    }

private:
    Closure<> Plain(int id) {
        Closure<> c;
        c.object = this;
        // A lambda without captures cannot carry the id, so each id needs its own case with the
        // number fixed in the body. An id added to the constructor's list without a case here
        // would be logged as 24.
        switch (id) {
#define LEVELTEST_PLAIN(n) \
    case n: c.function = [](void* self) { static_cast<EventLog*>(self)->ids.push_back(n); }; break;
            LEVELTEST_PLAIN(4) LEVELTEST_PLAIN(5) LEVELTEST_PLAIN(6) LEVELTEST_PLAIN(7) LEVELTEST_PLAIN(8)
            LEVELTEST_PLAIN(9) LEVELTEST_PLAIN(10) LEVELTEST_PLAIN(16) LEVELTEST_PLAIN(17) LEVELTEST_PLAIN(23)
            default: c.function = [](void* self) { static_cast<EventLog*>(self)->ids.push_back(24); }; break;
#undef LEVELTEST_PLAIN
        }
        return c;
    }
    void OnCell(gcElement*) { ids.push_back(18); }
    void OnWrongCell(gcElement*) { ids.push_back(19); }
    void OnRight(const std::vector<gcElement*>*) { ids.push_back(20); }
    void OnWrong(const std::vector<gcElement*>*) { ids.push_back(21); }
    void OnUndone(const std::vector<gcElement*>*) { ids.push_back(22); }
    void OnBuy(std::string item) {
        ids.push_back(11);
        bought.push_back(item);
    }
};

class LevelTest : public frametest::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        for (const auto& entry : std::filesystem::directory_iterator(frametest::FixturePath("level")))
            std::filesystem::copy_file(entry.path(), gfxtest::ResourcesDir() + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(frametest::FixturePath("frame/strings.xml"), gfxtest::ResourcesDir() + "strings.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        // The base fixture mounted the folder before the level files were copied, so a new manager
        // mounts it again now that they are in place.
        delete g_pResourceManager;
        g_pResourceManager = new KCResourceManager;
        MountMain();
        for (const char* key : {"settings", "effects", "numbers", "ambient"})
            files.SetString(key, std::string(key) + ".xml");
        input = std::make_unique<KCInput>();
        MakeGameplay(false);
    }
    void TearDown() override {
        // The reverse of the set-up: the gameplay goes first, while the bus, host, controls and
        // input it was used with still exist.
        gameplay.reset();
        log.reset();
        input.reset();
        FrameTest::TearDown();
    }
    // May be called again within a test, for instance to switch the in-app mode. The loaded level
    // and logged ids go with the old objects, while the host and controls keep their records.
    void MakeGameplay(bool inApp) {
        gameplay.reset();
        log.reset();
        gcGameplayServices services;
        services.bus = &bus;
        services.gameplayFiles = &files;
        services.inAppMode = inApp;
        services.fonts = &fonts;
        services.host = &host;
        gameplay = std::make_unique<gcGameplay>(services);
        gameplay->SetControls(&controls);
        gameplay->LoadSettings();
        gameplay->LoadEffects();
        // Made last, so events sent while the settings and effects load are not logged.
        log = std::make_unique<EventLog>(bus);
    }
    bool Load(const std::string& level = "heart.xml") {
        const bool ok = gameplay->LoadLevel(level);
        if (ok) gameplay->LoadResources();
        return ok;
    }
    gcProcess& Board() { return gameplay->Board(); }
    gcElement* Cell(int column, int row) { return Board().CellAt(KEL::KS_POINT(column, row)); }
    // The pointer over a cell's centre.
    void PointAt(int column, int row) {
        // Needs a loaded level and a cell on the grid. Only the pointer state changes, with
        // fractions cut off (512.5 becomes 512); the level hears of it through the pointer calls
        // in Move.
        const gcElement* c = Cell(column, row);
        input->pointer = KEL::KS_POINT(int32_t(c->transform.position.x), int32_t(c->transform.position.y));
    }
    // A whole move through the level's pointer path: press with a button,
    // drag, release.
    void Move(int32_t button, KEL::KS_POINT from, KEL::KS_POINT to) {
        PointAt(from.x, from.y);
        // The button state is written by hand before each call, so the level finds it already
        // changed when it handles the press or release. Equal from and to make a move of one cell.
        input->keys[button] = 1;
        gameplay->OnPointerDown(button);
        PointAt(to.x, to.y);
        gameplay->OnPointerMove();
        input->keys[button] = 255;
        gameplay->OnPointerUp(button);
        input->keys[button] = 0;
    }
    // Frames of the level (update, flush of the queued events) until the
    // board has nothing pending, at most n.
    void Frames(int n, float step = 0.1f) {
        frametest::SetFrameStep(step);
        // Runs all n frames with no early stop, so two at the default step advance 0.2 seconds.
        // Flushing after the update delivers the events it queued within the same frame. The step
        // stays set afterwards.
        for (int i = 0; i < n; ++i) {
            gameplay->Update();
            bus.Flush();
        }
    }

    // Opens every filled cell of the heart but one with right moves, row by
    // row (a point off the grid: all of them).
    void OpenHeartBut(KEL::KS_POINT kept);

    KCPropertyMap files;
    FakeHost host;
    FakeControls controls;
    std::unique_ptr<KCInput> input;
    std::unique_ptr<gcGameplay> gameplay;
    std::unique_ptr<EventLog> log;
};

// The heart's filled and empty cells.
inline bool HeartFilled(int column, int row) {
    // Indexed by row first, though the arguments come column first: column 1, row 0 is filled,
    // column 0, row 0 is empty. Both must be 0 to 4.
    static const char* rows[5] = {".#.#.", "#####", "#####", ".###.", "..#.."};
    return rows[row][column] == '#';
}

inline void LevelTest::OpenHeartBut(KEL::KS_POINT kept) {
    // Cells already open are skipped, so this can finish a partly played board. On a fresh one,
    // {-1, -1} makes 16 moves and {2, 4} leaves out the single cell of the last row.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            if (HeartFilled(column, row) && !Cell(column, row)->opened && !(column == kept.x && row == kept.y)) {
                Move(1, {column, row}, {column, row});
                // Lets each move's updates and events go through before the next cell's opened
                // flag is read.
                Frames(2);
            }
}

}  // namespace leveltest
