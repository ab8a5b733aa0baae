#include "engine/engine/GameContext.h"

#include "engine/graphics/FontRegistry.h"
#include "engine/resources/SoundBank.h"
#include "engine/resources/StringTable.h"

KCGameContext::KCGameContext()
    : stringTable(std::make_unique<KCStringTable>()),
      soundBank(std::make_unique<KCSoundBank>()),
      fontRegistry(std::make_unique<KCFontRegistry>()),
      languageManager(std::make_unique<KCLanguageManager>()) {}

// The members go in the reverse order of their declaration.
KCGameContext::~KCGameContext() = default;
