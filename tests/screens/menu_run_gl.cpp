// The menu screens in the real game under Xvfb: title, options, players
// with the name box and the delete question, the exit question, credits,
// the offer wall and the sidebar, reached by clicks on their widgets, each
// kept as a screenshot to look at.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/Results.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "game/app/GameHooks.h"
#include "game/screens/Title.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"
#include "tests/driver/ReferenceImage.h"

namespace {

using MenuRun = KCGameFixture;

// Walks one real game run from the title through the menu screens and back, pressing widgets by id
// and waiting for windows to appear or go. Each stop leaves its outcome in a flag or in the
// screenshot count, and these are checked only once the run has ended. The order matters: a screen
// has to be closed before the next press on the one beneath it. Two of the pictures are finally
// measured against kept references.
TEST_F(MenuRun, EveryMenuScreenIsReachedByItsButtons) {
    // All start false and are set inside the run, so a step that is never reached fails its own
    // check at the end.
    bool title = false, options = false, players = false, editBox = false, created = false, question = false;
    bool exitQuestion = false, sidebar = false;
    int shotsTaken = 0;
    const int32_t result = driver.Run([&](KCGameDriver& d) {
        title = ToTitle(d);
        d.Frames(40);
        shotsTaken += Shot(d, "menu_title");

        Press(d, gcWindowName::Title, gcWindow_Title::kOptions);
        options = d.WaitShown(gcWindowName::Options);
        d.Frames(40);
        shotsTaken += Shot(d, "menu_options");
        // Widget 6 opens the credits over the options, so they are closed first, by widget 1, and
        // the options after them, by widget 4.
        Press(d, gcWindowName::Options, 6);
        d.WaitShown(gcWindowName::Credits);
        d.Frames(30);
        shotsTaken += Shot(d, "menu_credits");
        Press(d, gcWindowName::Credits, 1);
        d.WaitHidden(gcWindowName::Credits);
        Press(d, gcWindowName::Options, 4);
        d.WaitHidden(gcWindowName::Options);

        // The profile link, one big line under the greeting.
        float x = 0, y = 0;
        // The link has no id of its own here: its point is taken 37 below the anchor's centre. The
        // pointer rests there for five frames, so the lit link is pictured before the click opens
        // the players screen.
        if (KCGameDriver::WidgetCentre(gcWindowName::TitleTop, gcWindow_TitleTop::kAnchor, x, y)) {
            d.MoveTo(x, y + 37);
            d.Frames(5);
            shotsTaken += Shot(d, "menu_title_link_lit");
            d.Click(x, y + 37);
        }
        players = d.WaitShown(gcWindowName::Players);
        d.Frames(40);
        shotsTaken += Shot(d, "menu_players");
        Press(d, gcWindowName::Players, 5);
        editBox = d.WaitShown(gcWindowName::PlayersEditBox);
        d.Frames(20);
        // A name with descenders: they keep clear of the box's border.
        Type(d, "jygq");
        d.Frames(10);
        shotsTaken += Shot(d, "menu_players_editbox");
        Press(d, gcWindowName::PlayersEditBox, 3);
        d.WaitHidden(gcWindowName::PlayersEditBox);
        // The lookup is handed to OnMain and not made directly from the script. The game pointer
        // is tested first, so a missing game leaves the flag false.
        d.OnMain([&] {
            gcGame* game = gcTheGame();
            created = game && game->Players().FindPlayer(u"jygq");
        });
        Press(d, gcWindowName::Players, 6);
        question = d.WaitShown(gcWindowName::PlayersConfirmDel);
        d.Frames(30);
        shotsTaken += Shot(d, "menu_players_delete");
        Press(d, gcWindowName::PlayersConfirmDel, 4);
        d.WaitHidden(gcWindowName::PlayersConfirmDel);
        Press(d, gcWindowName::Players, 8);
        d.WaitHidden(gcWindowName::Players);
        d.Frames(30);

        Press(d, gcWindowName::Title, gcWindow_Title::kExit);
        exitQuestion = d.WaitShown(gcWindowName::ConfirmExit);
        d.Frames(30);
        shotsTaken += Shot(d, "menu_confirm_exit");
        // This answer must keep the game running, because the offer wall and the sidebar are still
        // to come.
        Press(d, gcWindowName::ConfirmExit, 4);
        d.WaitHidden(gcWindowName::ConfirmExit);

        // The one screen here opened directly through the window manager and not by a button.
        d.OnMain([] { KCGameDriver::Windows()->Open(gcWindowName::Offerwall); });
        d.WaitShown(gcWindowName::Offerwall);
        d.Frames(30);
        shotsTaken += Shot(d, "menu_offerwall");
        Press(d, gcWindowName::Offerwall, 4);
        d.WaitHidden(gcWindowName::Offerwall);

        Press(d, gcWindowName::Title, gcWindow_Title::kPlay);
        sidebar = d.WaitShown(gcWindowName::Sidebar);
        // The sidebar can be shown while the fade still lies over it, so the picture waits until
        // the fade window has gone.
        d.WaitHidden(gcWindowName::FadeTransition);
        d.Frames(40);
        shotsTaken += Shot(d, "menu_sidebar");
    });
    EXPECT_EQ(result, KEL::kRunEnded);
    EXPECT_TRUE(title);
    EXPECT_TRUE(options);
    EXPECT_TRUE(players);
    EXPECT_TRUE(editBox);
    EXPECT_TRUE(created);
    EXPECT_TRUE(question);
    EXPECT_TRUE(exitQuestion);
    EXPECT_TRUE(sidebar);
    // One for each Shot call above. The lit link's picture is taken only if the anchor widget is
    // found, so a missing anchor gives nine.
    EXPECT_EQ(shotsTaken, 10);
    std::printf("screenshots in %s\n", shots.c_str());
    // A layout change shows against the kept pictures (small rendering
    // differences pass).
    for (const char* name : {"menu_options", "menu_players_delete"}) {
        // Less than two per cent of the picture may differ from its reference. The other
        // screenshots are not compared and are only kept to look at.
        EXPECT_LT(kcref::DifferingShare((shots / (std::string(name) + ".png")).string(), kcref::ReferencePath(name), 24),
                  0.02)
            << name;
    }
}

}  // namespace
