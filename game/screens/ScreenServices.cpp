#include "game/screens/ScreenServices.h"

#include "engine/engine/GameContext.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/StringTable.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/screens/AppEntry.h"

gcScreenServices& gcScreens() {
    static gcScreenServices services;
    return services;
}

gcGame* gcScreenServices::Game() const { return game ? game : gcTheGame(); }

gcApplication* gcScreenServices::App() const { return app ? app : &gcApplication::Instance(); }

KCEventBus* gcScreenServices::Bus() const {
    KCGameContext* context = App()->Context();
    return context ? &context->eventBus : nullptr;
}

KCFontRegistry* gcScreenServices::Fonts() const {
    KCGameContext* context = App()->Context();
    return context ? context->fontRegistry.get() : nullptr;
}

std::u16string gcScreenServices::Text(const std::string& key) const {
    KCGameContext* context = App()->Context();
    if (!context || !context->stringTable) return Utf8ToWide(key);
    return Utf8ToWide(context->stringTable->Find(key));
}
