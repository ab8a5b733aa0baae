// The tutorial manager and its step windows over a window manager and an
// event bus of the test's own: step files filtered and sorted, steps shown,
// queued, restarted and skipped, the deeds that lead on, the moves a step
// takes back, delayed start messages, and steps that are not shown hearing
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Hooks.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Image.h"
#include "engine/windows/WindowManager.h"
#include "game/app/PackCatalogue.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/TutorialManager.h"
#include "game/screens/TutorialStep.h"

namespace {

using Cells = std::vector<gcElement*>;

// The step lives in one global hook shared by the whole test binary, so a value set here stays in
// force until another call replaces it.
void SetFrameStep(float seconds) { g_EngineHooks.frameStep.store(seconds); }

// A step file: "finish" content, messages and settings.
std::string StepXml(const std::string& name, const std::string& finish, const std::string& extra = "",
                    const std::string& settings = "") {
    // An empty finish leaves the finish element out altogether, which is not the same as a finish
    // holding an empty elements value: a step without one takes no move back. Extra stands
    // directly under the root, so it can hold messages or a GUI. The ids 5 and 6 are the ones the
    // click tests pass to OnCommand.
    return "<w _type=\"TWindow_TutorialStep\" _name=\"" + name + "\" _typeOpen=\"SH_MOMENTAL\" _typeClose=\"SH_MOMENTAL\">" +
           extra + (finish.empty() ? "" : "<finish>" + finish + "</finish>") +
           "<settings><param key=\"button_next\" value=\"5\"/><param key=\"button_start_game\" value=\"6\"/>" +
           settings + "</settings></w>";
}

// Member order matters here. Members are destroyed in reverse, so the window manager and its steps
// go before the type map, the services, the tutorial manager and the bus that they point to. The
// host is built before the window manager it refers to, so its construction may keep the reference
// but not use the manager yet.
class TutorialSteps : public ::testing::Test {
protected:
    // The type map is filled before any window is made, as the window manager creates steps
    // through it. With 0.1 s a frame, delays in the tests turn into frame counts: 0.5 s is five
    // frames.
    void SetUp() override {
        gcRegisterGameWindows(types, screens);
        SetFrameStep(0.1f);
        // An undo lands in both places: in the list with every other command and in its own
        // counter, so tests can check moves taken back without looking through the list.
        tutorial.SetCommandSink([this](const std::string& c) {
            commands.push_back(c);
            if (c == "gameplay::process::undo") ++undos;
        });
        tutorial.SetLevelStarter([this](const std::string& l) { started.push_back(l); });
    }
    void TearDown() override { SetFrameStep(0.0f); }

    KCWindow* AddWindow(const std::string& xml) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        return windows.CreateFromDocument(doc, "window.xml");
    }
    gcWindow_TutorialStep* Add(const std::string& xml) {
        auto* step = dynamic_cast<gcWindow_TutorialStep*>(AddWindow(xml));
        EXPECT_NE(step, nullptr);
        if (step) {
            // The step gets its manager and bus by hand before it is first shown; being handed the
            // bus does not yet make it a listener.
            step->SetManager(&tutorial);
            step->SetEventBus(&bus);
        }
        return step;
    }
    // Builds the level "L" from step files; returns the steps.
    std::vector<gcWindow_TutorialStep*> Level(const std::vector<std::string>& xmls) {
        std::vector<gcWindow_TutorialStep*> steps;
        std::vector<std::string> names;
        for (const std::string& x : xmls) {
            steps.push_back(Add(x));
            names.push_back(steps.back()->name);
        }
        // The names go in the order of the files given, so the index passed to ShowStep is the
        // position in that list.
        tutorial.AddSteps("L", names);
        BindWindows();
        return steps;
    }
    // Build over a catalogue without tutorial packs: the window manager only.
    void BindWindows() { tutorial.Build(emptyCatalogue, windows, ""); }
    // Windows update before the bus is flushed, so an event that an update leaves waiting goes out
    // within the same frame and not one later.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            windows.Update();
            bus.Flush();
        }
    }
    // Cells are given as column then row, the order of the elements value, while the element takes
    // row before column: {1, 0} is column 1, row 0 and matches "1 0". The elements stay in the
    // fixture, so pointers to them outlive the call. The list itself is local, which is why a
    // frame is run before returning.
    void Move(bool right, const std::vector<std::pair<int, int>>& cells) {
        Cells list;
        for (auto [col, row] : cells) {
            owned.push_back(std::make_unique<gcElement>(right ? 100 : 101, row, col));
            list.push_back(owned.back().get());
        }
        bus.PostCells(right ? gcEventId::OpenFinishedRight : gcEventId::OpenFinishedWrong, &list);
        Frames(1);
    }
    // Null means that no step is open, which includes a step still waiting in the window queue;
    // PendingStepWindow tells that case apart.
    KCWindow* Shown() const { return tutorial.CurrentStepWindow(); }

    KCPackCatalogue emptyCatalogue;
    KCPackCatalogue oneLevelCatalogue;  // one regular pack of one level, "pack01.01"
    KCEventBus bus;
    gcTutorialManager tutorial;  // outlives the step windows
    // Nothing beyond the steps (each is handed its bus and manager) but
    // the fade, run as the game runs it.
    struct FadingHost : gcIdleScreenHost {
        explicit FadingHost(KCWindowManager& windows) : fade(windows) {}
        void RunFadeTransition(Closure<> work, gcFadeEnd end) override { fade.Run(work, end); }
        gcFadeTransition fade;
    } host{windows};
    gcScreenServices screens{nullptr, nullptr, &host};
    WindowCreatorMap types;
    // Holds the address of the type map, so the map has to be declared above it.
    KCWindowManager windows{nullptr, &types};
    std::vector<std::string> commands;
    std::vector<std::string> started;
    std::vector<std::unique_ptr<gcElement>> owned;
    int undos = 0;
};

TEST(TutorialFilter, KeepsPlainNamesAndExactPostfixes) {
    // The cases pin the rule down. A name without "_" passes for every postfix. Otherwise the
    // postfix must stand right before the first dot: with "_pc", "02_pc.v2.xml" stays, while
    // "02_pcx.xml" and "02_p.xml" go, and so does "step.v_pc.xml", whose first dot comes too
    // early. A name without an extension is dropped, and a postfix may hold several underscores.
    struct Case {
        std::vector<std::string> files;
        std::string postfix;
        std::vector<std::string> kept;
    } cases[] = {
        {{"01.xml", "02_pc.xml", "02_tablet.xml", "03.xml"}, "_pc", {"01.xml", "02_pc.xml", "03.xml"}},
        {{"01.xml", "02_pc.xml", "02_tablet.xml"}, "", {"01.xml"}},
        {{"02_pc.xml", "02_pcx.xml", "02_p.xml", "02_pc.v2.xml"}, "_pc", {"02_pc.xml", "02_pc.v2.xml"}},
        {{"a_b_pc.xml"}, "_b_pc", {"a_b_pc.xml"}},
        {{"step.v_pc.xml"}, "_pc", {}},
        {{"noext_pc"}, "_pc", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(gcTutorialManager::FilterStepFiles(c.files, c.postfix), c.kept) << c.postfix;
}

TEST(TutorialFilter, StepFilesAreSortedXmlFilesByBareName) {
    // Folder names may hold "_" themselves: only the file name is filtered.
    const std::vector<std::string> listed = {"tutorial_01/tutorial/lvl_one 03.xml", "tutorial_01/tutorial/lvl_one 01_pc.xml",
                                             "tutorial_01/tutorial/lvl_one arrow.png", "tutorial_01/tutorial/lvl_one 02_tab.xml",
                                             "tutorial_01/tutorial/lvl_one 02.xml"};
    // The list comes in unsorted, with 03 ahead of 01, and must come out in order because that
    // order becomes the order of the steps. The picture and the file for another postfix drop out.
    EXPECT_EQ(gcTutorialManager::StepFilesOf(listed, "_pc"),
              (std::vector<std::string>{"tutorial_01/tutorial/lvl_one 01_pc.xml", "tutorial_01/tutorial/lvl_one 02.xml",
                                        "tutorial_01/tutorial/lvl_one 03.xml"}));
    // Without a postfix only names free of "_" remain, so 01_pc goes as well and the steps begin
    // at 02.
    EXPECT_EQ(gcTutorialManager::StepFilesOf(listed, ""),
              (std::vector<std::string>{"tutorial_01/tutorial/lvl_one 02.xml", "tutorial_01/tutorial/lvl_one 03.xml"}));
}

TEST_F(TutorialSteps, EventsWithNoStepShownChangeNothing) {
    auto steps = Level({StepXml("S0", "<action value=\"use_hint\"/>"), StepXml("S1", "<elements value=\"0 0\"/>")});
    // Adding and binding steps must not subscribe them; a step listens only while it is shown.
    for (auto* s : steps) EXPECT_FALSE(bus.HasListener(s));
    for (int id : {6, 17, 24, 25, 27}) bus.Post(id);
    bus.PostString("item");
    Move(true, {{0, 0}});
    // A wrong move is one that both of these steps would take back if they heard it, so an undo
    // count of zero shows that neither did.
    Move(false, {{1, 0}});
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(windows.stack.empty());
    EXPECT_TRUE(commands.empty());

    // Shown, it hears; hidden past the end, it stops hearing again.
    tutorial.ShowStep("L", 0);
    EXPECT_TRUE(bus.HasListener(steps[0]));
    // Index 5 lies past the two steps, which closes the open one and shows nothing in its place.
    // The frame after it lets the closing finish before the listener is checked.
    tutorial.ShowStep("L", 5);
    Frames(1);
    EXPECT_FALSE(bus.HasListener(steps[0]));
    bus.Post(gcEventId::HintApplied);
    Move(false, {{1, 0}});
    EXPECT_EQ(undos, 0);
    EXPECT_EQ(Shown(), nullptr);
    // The index stays at the last step that opened; the 5 asked for is not stored.
    EXPECT_EQ(tutorial.CurrentStep(), 0u);
}

TEST_F(TutorialSteps, RejectTable) {
    // Rules covered by the rows: a step without a finish takes nothing back; one waiting for cells
    // or for the end of the level takes back only wrong moves; one waiting for a hint takes back
    // right moves too, since opening cells is not the deed it asks for.
    struct Case {
        const char* finish;
        bool right;
        bool rejected;
    } cases[] = {
        {"", true, false},
        {"", false, false},
        {"<elements value=\"9 9\"/>", true, false},
        {"<elements value=\"9 9\"/>", false, true},
        {"<action value=\"use_hint\"/>", true, true},
        {"<action value=\"use_hint\"/>", false, true},
        {"<action value=\"level_did_complete\"/>", true, false},
        {"<action value=\"level_did_complete\"/>", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // All cases share one window manager, so each gets a step and a level name of its own, R0,
        // R1 and so on, to keep lookups by name apart.
        const std::string name = "R" + std::to_string(n++);
        gcWindow_TutorialStep* step = Add(StepXml(name, c.finish));
        tutorial.AddSteps(name, {name});
        BindWindows();
        tutorial.ShowStep(name, 0);
        Frames(1);
        // The question and the deed are checked separately: RejectsMove must give the same answer
        // that the posted move then shows through the undo count.
        EXPECT_EQ(tutorial.RejectsMove(c.right), c.rejected) << c.finish << c.right;
        undos = 0;
        // Cell 3 3 is in no finish list, so the move cannot complete the step and the same step
        // must still be shown afterwards.
        Move(c.right, {{3, 3}});
        EXPECT_EQ(undos, c.rejected ? 1 : 0) << c.finish << c.right;
        EXPECT_EQ(Shown(), step) << c.finish;
        // Closes the step so that the next case starts with nothing on screen and only one step
        // hears its move.
        tutorial.LevelClosed();
        Frames(1);
    }
}

TEST_F(TutorialSteps, RequiredCellsOverSeveralMovesAndDeeds) {
    auto steps = Level({StepXml("C", "<elements value=\"0 0|1 0|2 2\"/>"),
                        StepXml("E", "<elements value=\"\"/>"),
                        StepXml("H", "<action value=\"use_hint\"/><action value=\"use_store\"/>"),
                        StepXml("B", "<action value=\"buy::hint_5\"/>"),
                        StepXml("R", "<action value=\"use_reset\"/>"),
                        StepXml("W", "<action value=\"level_did_complete\"/>"),
                        StepXml("N", "")});
    tutorial.ShowStep("L", 0);
    Frames(1);
    Move(true, {{0, 0}, {4, 4}});  // a right cell that is not asked for
    Move(true, {{0, 0}});          // counted once
    // Of the three cells asked for, only 0 0 has been opened: the extra 4 4 is ignored, and the
    // second 0 0 must not count down again, so two are left.
    EXPECT_EQ(steps[0]->WorkingCells().size(), 2u);
    // One move may open several of the missing cells at once. These are the last two, so the step
    // is complete and the next one opens.
    Move(true, {{1, 0}, {2, 2}});
    Frames(1);
    EXPECT_EQ(Shown(), steps[1]);
    // An empty elements value names no cell, so any right move completes the step.
    Move(true, {{4, 0}});
    Frames(1);
    EXPECT_EQ(Shown(), steps[2]);
    bus.Post(gcEventId::ShopOpening);  // either action leads on
    Frames(1);
    EXPECT_EQ(Shown(), steps[3]);
    // The bought item has to match the part after "buy::"; another item leaves the step waiting.
    bus.PostString("hint_3");
    EXPECT_EQ(Shown(), steps[3]);
    bus.PostString("hint_5");
    Frames(1);
    EXPECT_EQ(Shown(), steps[4]);
    bus.Post(gcEventId::SelectionCleared);
    Frames(1);
    EXPECT_EQ(Shown(), steps[5]);
    // A right move neither completes this step nor is taken back, so the player can play on until
    // the finish window appears.
    Move(true, {{3, 3}});
    EXPECT_EQ(Shown(), steps[5]);
    bus.Post(gcEventId::FinishShown);
    Frames(1);
    EXPECT_EQ(Shown(), steps[6]);
    EXPECT_EQ(undos, 0);
    // The last step has no finish, so no deed ends it and it has to be moved on by hand. Past the
    // end nothing is shown, yet the index stays at 6, the last step opened.
    tutorial.NextStep();
    Frames(1);
    EXPECT_EQ(Shown(), nullptr);
    // Checked after the window has gone: the index is not reset when the level's steps run out.
    EXPECT_EQ(tutorial.CurrentStep(), 6u);
}

TEST_F(TutorialSteps, HintCellIsNeverARejectedMove) {
    auto steps = Level({StepXml("H", "<action value=\"use_hint\"/>"), StepXml("A", "<action value=\"use_reset\"/>")});
    tutorial.ShowStep("L", 0);
    Frames(1);
    bus.Post(gcEventId::HintLaunched);
    // Applying the hint completes the first step, so the second is already open when the hint's
    // own cell arrives as a right move. Without an exception that step would undo the hint.
    bus.Post(gcEventId::HintApplied, true);
    Frames(1);
    EXPECT_EQ(Shown(), steps[1]);
    // The hint's cell is revealed after the next step opened.
    EXPECT_FALSE(tutorial.RejectsMove(true));
    // The exception covers one move. Asking RejectsMove beforehand does not use it up; the move
    // itself does, so the next right move is rejected again.
    Move(true, {{2, 2}});
    EXPECT_EQ(undos, 0);
    // The player's own move is taken back again.
    EXPECT_TRUE(tutorial.RejectsMove(true));
    Move(true, {{3, 2}});
    EXPECT_EQ(undos, 1);
}

TEST_F(TutorialSteps, DelayedStartMessagesPauseWithTheLevel) {
    auto steps = Level({StepXml("M", "",
                                "<messages_start><m value=\"now\"/><m value=\"later\" delay=\"0.5\"/></messages_start>"
                                "<messages_end><m value=\"bye\" delay=\"3\"/></messages_end>")});
    tutorial.ShowStep("L", 0);
    // No frame has run yet: a start message without a delay is sent from within ShowStep.
    EXPECT_EQ(commands, std::vector<std::string>{"now"});
    // Two frames use up 0.2 s of the 0.5 s delay. The twenty paused frames, 2 s in all, must not
    // count, or "later" would already be out. Eight frames after the pause bring the total to 1.0
    // s, well past the delay.
    Frames(2);
    bus.Post(gcEventId::PauseRequested, true);
    Frames(20);
    EXPECT_EQ(commands, std::vector<std::string>{"now"});
    bus.Post(gcEventId::ResumeRequested, true);
    Frames(8);
    EXPECT_EQ(commands, (std::vector<std::string>{"now", "later"}));
    // Asked for again: end messages, then start messages; waiting ones dropped.
    commands.clear();
    tutorial.ShowStep("L", 0);
    // "bye" goes out at once in spite of its delay of 3, so delays hold for start messages and not
    // for end messages here.
    EXPECT_EQ(commands, (std::vector<std::string>{"bye", "now"}));
    EXPECT_EQ(Shown(), steps[0]);
    tutorial.ShowStep("L", 0);
    Frames(20);
    // The second showing was replaced before its "later" came due. Had that message not been
    // dropped, the twenty frames would have brought it twice.
    EXPECT_EQ(commands, (std::vector<std::string>{"bye", "now", "bye", "now", "later"}));
}

TEST_F(TutorialSteps, RestartKeepsOpenedCells) {
    auto steps = Level({StepXml("C", "<elements value=\"0 0|1 1\"/>", "<messages_end><m value=\"unblock\"/></messages_end>")});
    tutorial.ShowStep("L", 0);
    Frames(1);
    Move(true, {{0, 0}});
    // A restart sends the end messages again, so whatever the step had blocked is released, but it
    // keeps the step open and its progress: of two cells one is still missing.
    tutorial.Restarted();
    EXPECT_EQ(commands, std::vector<std::string>{"unblock"});
    EXPECT_EQ(steps[0]->WorkingCells().size(), 1u);
    EXPECT_EQ(Shown(), steps[0]);
    // Only the missing cell is opened here; the step could not end if the restart had brought 0 0
    // back into the list.
    Move(true, {{1, 1}});
    Frames(1);
    EXPECT_EQ(Shown(), nullptr);
}

TEST_F(TutorialSteps, QueuedStepIsNotCurrentUntilItOpensAndMissingStepsAreSkipped) {
    // The second step carries is_in_stack, which sends it through the window queue instead of
    // opening it at once.
    auto steps = Level({StepXml("A", ""), StepXml("Q", "", "", "<param key=\"is_in_stack\" value=\"1\"/>"),
                        StepXml("Z", "")});
    AddWindow("<w _type=\"G_WINDOW_SIMPLE\" _name=\"Other\" _typeOpen=\"SH_MOMENTAL\" _typeClose=\"SH_MOMENTAL\"/>");
    // Gives the queue a window in front, so the step queued behind it has something to wait for.
    windows.Enqueue("Other");
    tutorial.ShowStep("L", 1);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(tutorial.PendingStepWindow(), steps[1]);
    // Asking for another step takes the waiting one out of the queue.
    tutorial.ShowStep("L", 0);
    EXPECT_EQ(Shown(), steps[0]);
    // Only "Other" is left in the queue. Step A opened without waiting for it, as it does not go
    // through the queue.
    EXPECT_EQ(windows.queue.size(), 1u);
    // Queued again, it becomes current when the window before it has gone.
    tutorial.ShowStep("L", 1);
    EXPECT_EQ(Shown(), nullptr);
    // The queue moves on during the updates, so the waiting step opens only in the frames after
    // this.
    windows.Find("Other")->Hide(KCShowMode::Immediate);
    Frames(2);
    EXPECT_EQ(Shown(), steps[1]);
    EXPECT_EQ(tutorial.CurrentStep(), 1u);

    // A step whose window is missing is skipped.
    tutorial.AddSteps("M", {"A", "Missing", "Z"});
    // Index 1 has no window, so the manager goes on to index 2 and reports that as current. Steps
    // are found by window name, so this level can reuse windows already listed under "L".
    tutorial.ShowStep("M", 1);
    EXPECT_EQ(Shown(), steps[2]);
    EXPECT_EQ(tutorial.CurrentStep(), 2u);
}

TEST_F(TutorialSteps, ErrorPictureOnlyWithCompleteSettings) {
    const std::string gui = "<GUI><IMAGE ID=\"9\"/></GUI>";
    // All four settings are needed: time, both colours and the id of the picture. The second step
    // below has the picture but lacks the colours, so it gets no error picture at all.
    const std::string all = "<param key=\"error_time\" value=\"0.2\"/><param key=\"error_color_start\" value=\"0xFFFF0000\"/>"
                            "<param key=\"error_color_end\" value=\"0x00FF0000\"/><param key=\"error_id\" value=\"9\"/>";
    gcWindow_TutorialStep* full = Add(StepXml("F", "<action value=\"use_hint\"/>", gui, all));
    gcWindow_TutorialStep* part = Add(StepXml("P", "<action value=\"use_hint\"/>", gui,
                                              "<param key=\"error_time\" value=\"0.2\"/><param key=\"error_id\" value=\"9\"/>"));
    ASSERT_NE(full->ErrorPicture(), nullptr);
    EXPECT_FALSE(full->ErrorPicture()->visible);
    EXPECT_EQ(part->ErrorPicture(), nullptr);
    tutorial.AddSteps("L", {"F", "P"});
    BindWindows();
    tutorial.ShowStep("L", 0);
    Frames(1);
    // A right move is enough to trigger the flash, since a step waiting for a hint rejects right
    // moves as well.
    Move(true, {{0, 0}});
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(full->ErrorPicture()->visible);
    tutorial.ShowStep("L", 1);
    Frames(1);
    Move(true, {{0, 0}});
    // The count runs on from the first step. A step without an error picture still takes the move
    // back; only the flash is missing.
    EXPECT_EQ(undos, 2);
}

// Every shipped step that takes moves back flashes its frame to the alarm
// and back, and rests after the flash in the panel's own ink (the colour of
// its text), faint but still shown: the step does not look failed while the
// player goes on.
TEST_F(TutorialSteps, ShippedFramesFlashAndEndOnACalmColour) {
    namespace fs = std::filesystem;
    // Numbers the step names and, at the end, proves that files were really found: without that
    // check an empty folder would pass.
    int checked = 0;
    for (const auto& pack : fs::directory_iterator(fs::path(VANTOR_SOURCE_DIR) / "Resources")) {
        const fs::path steps = pack.path() / "tutorial";
        if (!fs::is_directory(steps)) continue;
        for (const auto& file : fs::recursive_directory_iterator(steps)) {
            if (file.path().extension() != ".xml") continue;
            SCOPED_TRACE(file.path().string());
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_file(file.path().c_str()));
            const pugi::xml_node settings = doc.document_element().child("settings");
            // Files without an error_time have no flash to check and are not counted.
            if (!settings.find_child_by_attribute("param", "key", "error_time")) continue;
            // A missing key yields an empty string and not a failure, because pugixml lets null
            // nodes and attributes be read.
            const auto value = [&](const char* key) {
                return settings.find_child_by_attribute("param", "key", key).attribute("value").as_string();
            };
            // The start colour is the one the picture rests in and the end colour is the alarm.
            // The top byte is the opacity, so masking with 0xFFFFFF compares the hue alone and
            // shifting by 24 reads how visible it is.
            const uint32_t rest = ParseHexUInt(value("error_color_start"));
            const uint32_t alarm = ParseHexUInt(value("error_color_end"));
            const pugi::xml_node text = doc.document_element().find_node([](const pugi::xml_node& n) {
                return std::string(n.name()) == "WLABEL" && std::string(n.attribute("ID").as_string()) == "2";
            });
            const uint32_t ink = ParseHexUInt(text.attribute("FONT_COLOR").as_string());
            EXPECT_EQ(rest & 0xFFFFFFu, ink & 0xFFFFFFu) << "rests in the text's colour";
            EXPECT_GT(rest >> 24, 0u) << "still shown";
            EXPECT_NE(rest & 0xFFFFFFu, alarm & 0xFFFFFFu);
            EXPECT_EQ(alarm >> 24, 0xFFu) << "the alarm is plain to see";

            // The flash itself, with the file's settings over a picture of its own.
            std::string params;
            for (pugi::xml_node p : settings.children("param"))
                params += std::string("<param key=\"") + p.attribute("key").as_string() + "\" value=\"" +
                          p.attribute("value").as_string() + "\"/>";
            const std::string name = "S" + std::to_string(checked++);
            // The step's own buttons are the fixture's.
            const std::string gui = "<GUI><IMAGE ID=\"" + std::string(value("error_id")) + "\"/></GUI>";
            // Cuts off everything before error_time, so the other error settings must follow it in
            // the file. If one stood earlier it would be lost, the step would have no error
            // picture, and the check below would stop the test.
            const std::string error = params.substr(params.find("<param key=\"error_time\""));
            gcWindow_TutorialStep* step = Add(StepXml(name, "<action value=\"use_hint\"/>", gui, error));
            ASSERT_TRUE(step && step->ErrorPicture() && step->ErrorPicture()->animation);
            tutorial.AddSteps(name, {name});
            BindWindows();
            tutorial.ShowStep(name, 0);
            Frames(1);
            const auto colour = [&] { return step->ErrorPicture()->animation->mesh.vertices[0].color; };
            Move(true, {{0, 0}});  // rejected: the flash begins
            // Two halves of error_time each, at 0.1 s a frame, and a frame more.
            const int frames = 2 * static_cast<int>(std::ceil(StringToFloat(value("error_time")) / 0.1f)) + 2;
            bool height = false;
            for (int i = 0; i < frames; ++i) {
                Frames(1);
                // The full alarm colour may last a single frame, so having seen it once is
                // remembered.
                height = height || colour() == alarm;
            }
            EXPECT_TRUE(height) << "the alarm at its height";
            EXPECT_EQ(colour(), rest) << "after the flash";
            EXPECT_TRUE(step->ErrorPicture()->visible);
            // Each level here has one step, so index 1 closes it and the next file starts with
            // nothing shown.
            tutorial.ShowStep(name, 1);
            Frames(1);
        }
    }
    EXPECT_GE(checked, 4);
}

// A step the test can click, kept by the window manager like the others.
struct ClickableStep : gcWindow_TutorialStep {
    using gcWindow_TutorialStep::gcWindow_TutorialStep;
    using gcWindow_TutorialStep::OnCommand;
};

// The last step's start button over a catalogue with one regular level,
// with or without the fade window.
class TutorialStartGame : public TutorialSteps {
protected:
    // Puts one step on screen over a catalogue whose only level is "pack01.01", the level the
    // start button is expected to pick.
    ClickableStep* StepOnScreen(bool withFade) {
        KCPack& pack = oneLevelCatalogue.GetGroup(0).emplace_back();
        pack.properties.SetString("name", "pack01");
        auto* level = new KCLevel();
        level->properties.SetString("name", "pack01.01");
        pack.levels.AddItem(level);
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(StepXml("S", "").c_str()));
        // Made by hand because the type map would create the plain step class, whose OnCommand the
        // test cannot call. The lines below therefore set the manager, load the file and set the
        // name, which is what ShowStep finds the window by.
        auto* step = new ClickableStep(screens);
        windows.windows.emplace_back(step);
        step->manager = &windows;
        step->Load(doc.document_element());
        step->name = "S";
        step->SetEventBus(&bus);
        step->SetManager(&tutorial);
        tutorial.AddSteps("L", {"S"});
        tutorial.Build(oneLevelCatalogue, windows, "");
        if (withFade)
            AddWindow("<w _type=\"G_WINDOW_SIMPLE\" _name=\"Fade_Transition\" _typeOpen=\"SH_MOMENTAL\" "
                      "_typeClose=\"SH_MOMENTAL\"/>");
        tutorial.ShowStep("L", 0);
        Frames(1);
        EXPECT_EQ(Shown(), step);
        return step;
    }
};

TEST_F(TutorialStartGame, StartsTheFirstRegularLevelBehindTheFadeAndClearsItsCallback) {
    ClickableStep* step = StepOnScreen(true);
    KCWindow* fade = windows.Find("Fade_Transition");
    ASSERT_NE(fade, nullptr);
    step->OnCommand(6);
    // The click only leaves a callback on the fade window; the level starts from it during the
    // frames that follow.
    EXPECT_TRUE(fade->onShown);
    Frames(3);
    // The fade's shown callback ran once and was cleared for the next user.
    EXPECT_FALSE(fade->onShown);
    // Exactly one entry: the start must not be repeated while the fade goes on.
    EXPECT_EQ(started, (std::vector<std::string>{"pack01.01"}));
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(tutorial.CurrentLevel().empty());
    EXPECT_FALSE(bus.HasListener(step));
    // "button_next" leads on; other ids do nothing.
    tutorial.ShowStep("L", 0);
    Frames(1);
    step->OnCommand(77);
    EXPECT_EQ(Shown(), step);
    step->OnCommand(5);
    Frames(1);
    EXPECT_EQ(Shown(), nullptr);
    // Leaving by the next button must not start a level; the one entry is from the earlier click.
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(TutorialStartGame, WithoutTheFadeTheButtonDoesNothing) {
    ClickableStep* step = StepOnScreen(false);
    step->OnCommand(6);
    // Gives a late start the same three frames as in the test with the fade, so an empty list
    // means that nothing was put off either.
    Frames(3);
    EXPECT_TRUE(started.empty());
    // The step and its level must stay current: had the click closed them without a fade to start
    // the level, the player would be left with neither.
    EXPECT_EQ(Shown(), step);
    EXPECT_EQ(tutorial.CurrentLevel(), "L");
    // The step still leads on with its next button.
    step->OnCommand(5);
    Frames(1);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(started.empty());
}

}  // namespace
