/*
 * Gives the screens checked access to the game, the application and the host. Bus, fonts, strings
 * and trophies all go through Host(), so a different host replaces them together, while Context()
 * asks the application directly.
 */
#include "game/screens/ScreenServices.h"

#include "engine/core/Assert.h"
#include "engine/core/TextUtils.h"
#include "engine/engine/GameContext.h"
#include "engine/resources/StringTable.h"
#include "game/app/Application.h"
#include "game/screens/ScreenHost.h"

gcGame* gcScreenServices::Game() const {
    VANTOR_ASSERT(game, "the screens' services have the game");
    return game;
}

gcApplication* gcScreenServices::App() const {
    VANTOR_ASSERT(app, "the screens' services have the application");
    return app;
}

KCGameContext* gcScreenServices::Context() const {
    gcApplication* application = App();
    return application ? application->Context() : nullptr;
}

gcScreenHost& gcScreenServices::Host() const {
    // One idle host is shared by all services objects; it has no state, so sharing it mixes
    // nothing up.
    static gcIdleScreenHost idle;
    // The assertion yields its condition's value, so where execution goes on after a failure the
    // caller still gets a usable reference.
    return VANTOR_ASSERT(host, "the screens' services have a host") ? *host : idle;
}

KCEventBus* gcScreenServices::Bus() const { return Host().Bus(); }
KCFontRegistry* gcScreenServices::Fonts() const { return Host().Fonts(); }
const KCStringTable* gcScreenServices::Strings() const { return Host().Strings(); }
KCTrophyManager* gcScreenServices::Trophies() const { return Host().Trophies(); }

std::u16string gcScreenServices::Text(const std::string& key) const {
    const KCStringTable* table = Strings();
    return table ? table->GetText(key) : Utf8ToWide(key);
}
