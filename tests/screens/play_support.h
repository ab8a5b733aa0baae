#pragma once
// The start of a whole-game test that plays levels: past the title with a
// new player chosen, as a player leaves the menus.
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/AppEntry.h"
#include "tests/driver/GameDriver.h"
#include "tests/driver/GameFixture.h"

namespace playtest {

inline void ToPlay(KCGameDriver& d) {
    KCGameFixture::ToTitle(d);
    d.OnMain([] {
        gcGame* game = gcTheGame();
        gcPlayer* player = game->AddPlayer(u"Ann");
        if (player) game->Players().SelectPlayer(player);
        KCGameDriver::Windows()->Open(gcWindowName::Title)->Hide(KCShowMode::Immediate);
    });
    d.Frames(5);
}

}  // namespace playtest
