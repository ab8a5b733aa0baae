// A tutorial step over the real level in play: a move the step takes back
// neither loses nor wins the level before it is undone, and the hint's own
// cell is never taken back.
#include "tests/gameplay/LevelTestSupport.h"

#include "game/screens/TutorialManager.h"
#include "game/screens/TutorialStep.h"
#include "engine/windows/WindowManager.h"
#include "game/app/PackCatalogue.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenHost.h"

namespace {

// The game's answer: the tutorial manager decides.
class TutorialHost : public leveltest::FakeHost {
public:
    gcTutorialManager* manager = nullptr;
    bool TutorialRejectsMove(bool allRight) override { return manager && manager->RejectsMove(allRight); }
};

class TutorialLevel : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        gcRegisterGameWindows(types, screens);
        tutorialHost.confirmWindows = {"Confirm_Restart_Finish"};
        tutorialHost.manager = &tutorial;
        tutorialHost.tutorial = true;
        gameplay.reset();
        log.reset();
        gcGameplayServices services;
        services.bus = &bus;
        services.gameplayFiles = &files;
        services.fonts = &fonts;
        services.host = &tutorialHost;
        gameplay = std::make_unique<gcGameplay>(services);
        gameplay->SetControls(&controls);
        gameplay->LoadSettings();
        gameplay->LoadEffects();
        log = std::make_unique<leveltest::EventLog>(bus);
        tutorial.SetCommandSink([this](const std::string& c) {
            if (c == "gameplay::process::undo") {
                ++undos;
                Board().Undo();
            }
        });
    }
    void TearDown() override {
        gameplay.reset();
        log.reset();
        LevelTest::TearDown();
    }
    // One step of level "L", shown; it joins the bus after the level.
    void ShowStep(const std::string& finish) {
        pugi::xml_document doc;
        const std::string xml = "<w _type=\"TWindow_TutorialStep\" _name=\"S\" _typeOpen=\"SH_MOMENTAL\" "
                                "_typeClose=\"SH_MOMENTAL\"><finish>" + finish + "</finish></w>";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        auto* step = dynamic_cast<gcWindow_TutorialStep*>(windows.CreateFromDocument(doc, "s.xml"));
        ASSERT_NE(step, nullptr);
        step->SetManager(&tutorial);
        step->SetEventBus(&bus);
        tutorial.Build(catalogue, windows, "");
        tutorial.AddSteps("L", {"S"});
        tutorial.ShowStep("L", 0);
        windows.Update();
    }

    TutorialHost tutorialHost;
    KCPackCatalogue catalogue;
    gcTutorialManager tutorial;
    // Nothing beyond the step: it is handed its bus and manager.
    gcIdleScreenHost host;
    gcScreenServices screens{nullptr, nullptr, &host};
    WindowCreatorMap types;
    KCWindowManager windows{nullptr, &types};
    int undos = 0;
};

TEST_F(TutorialLevel, RejectedWrongMoveNeverLosesTheLevel) {
    // Without error items an ordinary wrong move loses at once.
    tutorialHost.items.SetInt("error", 0);
    ASSERT_TRUE(Load());
    ShowStep("<elements value=\"1 0\"/>");
    Move(1, {0, 0}, {0, 0});
    Frames(4);
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(gameplay->Finished());
    EXPECT_FALSE(Cell(0, 0)->opened);
}

TEST_F(TutorialLevel, RejectedLastRightMoveNeverWinsAndTheHintCellStays) {
    tutorialHost.items.SetInt("error", 3);
    ASSERT_TRUE(Load());
    OpenHeartBut(KEL::KS_POINT(2, 4));
    ASSERT_FALSE(gameplay->Finished());
    ShowStep("<action value=\"use_reset\"/>");
    Move(1, {2, 4}, {2, 4});
    Frames(4);
    EXPECT_EQ(undos, 1);
    EXPECT_FALSE(gameplay->Finished());
    EXPECT_FALSE(Cell(2, 4)->opened);
    // The hint opens the same last cell: it stays and the level is won.
    bus.Post(gcEventId::HintLaunched);
    Board().OpenCellAt(KEL::KS_POINT(2, 4));
    Frames(6);
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(Cell(2, 4)->opened);
    EXPECT_TRUE(gameplay->Finished());
}

}  // namespace
