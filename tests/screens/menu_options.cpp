// The options screen over the game: volumes follow a dragged slider and are
// heard at once, the own-cursor switch, the full-screen box on a small
// desktop, and cancel putting back and applying again what the screen
// opened with.
#include "tests/screens/menu_support.h"

#include "engine/runtime/AppSettings.h"
#include "engine/core/EventBus.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Globals.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/Slider.h"
#include "engine/resources/SoundBank.h"
#include "game/gameplay/EventIds.h"
#include "game/screens/Options.h"

namespace {

using menutest::MenuTest;

// Drives the options screen inside the running game and compares three places after each step: the
// widgets, the current player's or application's settings, and the gain of the sound groups. A
// test starts the menus, opens the screen and waits until it settles, then drags or clicks.
// Changes take effect while the screen is open, so cancel has to undo them and OK has to save
// them. The widget helpers look the window up by name and use it unchecked, so the screen must
// have been opened before they are called.
class OptionsTest : public MenuTest {
protected:
    gcWindow_Options* OpenOptions() {
        Windows().Open(gcWindowName::Options);
        FramesUntilSettled(gcWindowName::Options);
        return Window<gcWindow_Options>(gcWindowName::Options);
    }
    KEL::KC_GUI_SIMPLE_SLIDER* Slider(int id) {
        return dynamic_cast<KEL::KC_GUI_SIMPLE_SLIDER*>(Windows().Find(gcWindowName::Options)->FindWidget(id));
    }
    KEL::KC_GUI_CHECKBOX_INTERFACE* Box(int id) {
        return dynamic_cast<KEL::KC_GUI_CHECKBOX_INTERFACE*>(Windows().Find(gcWindowName::Options)->FindWidget(id));
    }
    // The slider is dragged by its runner.
    void RunnerPlace(int id, int& x, int& y) {
        // Takes the runner's place in world coordinates, cut to whole pixels, so the drag starts
        // on the runner wherever the current value has put it.
        const KEL::KS_TRANSFORM3 world = Slider(id)->runner->transform->World();
        x = static_cast<int>(world.position.x);
        y = static_cast<int>(world.position.y);
    }
    float Gain(const char* group) { return app->Context()->soundBank->FindGroup(group)->gain; }
    // Presses at fromX, moves in steps of ten pixels and releases at toX. The distance must be a
    // multiple of ten, since the loop ends only when x meets toX exactly: from x to x + 120 it
    // makes twelve moves, the last at x + 110, and the move after it lands on the end. The input
    // state is told of a press or release before the game's handler is.
    void Drag(int fromX, int y, int toX) {
        MoveTo(fromX, y);
        MoveTo(fromX, y);
        input->AgeKeys();
        input->ButtonDown(1);
        game->OnPointerDown(1);
        for (int x = fromX; x != toX; x += toX > fromX ? 10 : -10) MoveTo(x, y);
        MoveTo(toX, y);
        input->AgeKeys();
        input->ButtonUp(1);
        game->OnPointerUp(1);
    }
};

TEST_F(OptionsTest, DraggedVolumeIsHeardAndCancelPutsEverythingBack) {
    StartMenus();
    gcPlayer* player = game->CurrentPlayer();
    // Copies, not references: the player's own fields change during the drag, and these are what
    // cancel is measured against.
    const float music = player->musicVolume, sounds = player->soundVolume;
    const bool cursor = player->gameCursor;
    gcWindow_Options* options = OpenOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_NEAR(Slider(gcWindow_Options::kMusic)->value, music, 0.01f);
    EXPECT_NEAR(Slider(gcWindow_Options::kSounds)->value, sounds, 0.01f);
    EXPECT_EQ(Box(gcWindow_Options::kCursor)->IsChecked(), cursor);

    int x = 0, y = 0;
    RunnerPlace(gcWindow_Options::kMusic, x, y);
    Drag(x, y, x + 120);
    // The rise must be more than 0.2, so the volume the player starts with has to leave that much
    // room above it.
    EXPECT_GT(player->musicVolume, music + 0.2f);
    // Checked before any button is clicked, so the gain must follow the drag itself and not wait
    // for OK.
    EXPECT_FLOAT_EQ(Gain("music"), player->musicVolume);
    ClickWidget(gcWindowName::Options, gcWindow_Options::kCursor);
    EXPECT_NE(player->gameCursor, cursor);

    ClickWidget(gcWindowName::Options, gcWindow_Options::kCancel);
    EXPECT_FLOAT_EQ(player->musicVolume, music);
    EXPECT_FLOAT_EQ(player->soundVolume, sounds);
    EXPECT_EQ(player->gameCursor, cursor);
    // Applied again: the music is heard at the restored volume.
    EXPECT_FLOAT_EQ(Gain("music"), music);
    // Waits for the first screen to go, so that the next OpenOptions settles on a newly shown
    // screen and not on the closing one.
    FramesUntilGone(gcWindowName::Options);

    // OK keeps a change and saves it.
    OpenOptions();
    RunnerPlace(gcWindow_Options::kSounds, x, y);
    Drag(x, y, x - 100);
    const float lowered = player->soundVolume;
    // The value from the start of the test still serves for comparison, because cancel has put the
    // sound volume back.
    EXPECT_LT(lowered, sounds);
    EXPECT_FLOAT_EQ(Gain("sounds"), lowered);
    // Counted after the drag, so only a save that comes with the OK click can raise it.
    const int saves = game->SaveCount();
    ClickWidget(gcWindowName::Options, gcWindow_Options::kOk);
    EXPECT_GT(game->SaveCount(), saves);
    EXPECT_FLOAT_EQ(player->soundVolume, lowered);
}

TEST_F(OptionsTest, FullScreenBoxFollowsTheDesktopAndCancelRestoresTheMode) {
    StartMenus();
    ASSERT_NE(g_pAppSettings, nullptr);
    struct Desktop {
        int w, h;
        bool shown;
    } desktops[] = {{1024, 768, true}, {1000, 800, false}};
    for (const Desktop& d : desktops) {
        // The desktop size is set before the screen opens, as the widgets are checked right after
        // opening.
        g_pAppSettings->desktopWidth = d.w;
        g_pAppSettings->desktopHeight = d.h;
        OpenOptions();
        // This pointer is used again after the window has gone from view, so the window object has
        // to outlive its closing.
        KCWindow* w = Windows().Find(gcWindowName::Options);
        EXPECT_EQ(w->FindWidget(gcWindow_Options::kFullscreen)->visible, d.shown) << d.w;
        EXPECT_EQ(w->FindWidget(gcWindow_Options::kFullscreen)->enabled, d.shown) << d.w;
        EXPECT_EQ(w->FindWidget(gcWindow_Options::kFullscreenCaption)->visible, d.shown) << d.w;
        if (d.shown) {
            const bool before = app->gameSettings.GetBool("fullscreen");
            ClickWidget(gcWindowName::Options, gcWindow_Options::kFullscreen);
            // The setting must flip on the click itself; otherwise the cancel check below would
            // pass with nothing to undo.
            EXPECT_NE(app->gameSettings.GetBool("fullscreen"), before);
            ClickWidget(gcWindowName::Options, gcWindow_Options::kCancel);
            EXPECT_EQ(app->gameSettings.GetBool("fullscreen"), before);
        } else {
            ClickWidget(gcWindowName::Options, gcWindow_Options::kCancel);
        }
        FramesUntilGone(gcWindowName::Options);
        // Shows and enables the widgets again by hand, so the hidden state from the narrow desktop
        // does not stay on the window object.
        w->FindWidget(gcWindow_Options::kFullscreen)->SetVisible(true);
        w->FindWidget(gcWindow_Options::kFullscreen)->SetEnabled(true);
        w->FindWidget(gcWindow_Options::kFullscreenCaption)->SetVisible(true);
    }
}

TEST_F(OptionsTest, CreditsCloseByTheirButtonWhenOpenedHere) {
    StartMenus();
    OpenOptions();
    ClickWidget(gcWindowName::Options, gcWindow_Options::kCredits);
    FramesUntilSettled(gcWindowName::Credits);
    ClickWidget(gcWindowName::Credits, 1);
    FramesUntilGone(gcWindowName::Credits);
    // Closing the credits must leave the options screen open and settled beneath them.
    EXPECT_TRUE(ShownSettled(gcWindowName::Options));
}

}  // namespace
