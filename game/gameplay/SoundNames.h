#pragma once
// The sound bank entries the code plays by name. One list makes both the
// constants and All, so the data check (tests/tools) sees every name.
namespace gcSoundName {

#define GC_SOUND_NAMES(X)                  \
    X(CellFilled, "fulltileclick")         \
    X(CellCrossed, "emptytileclick")       \
    X(CellWrong, "errorclick")             \
    X(LevelWon, "levelwin")                \
    X(LevelLost, "levelloose")             \
    X(LevelShown, "levelshow")             \
    X(Hint, "hint")

#define GC_SOUND_NAME_CONSTANT(name, text) inline constexpr const char* name = text;
GC_SOUND_NAMES(GC_SOUND_NAME_CONSTANT)
#undef GC_SOUND_NAME_CONSTANT

#define GC_SOUND_NAME_ENTRY(name, text) text,
inline constexpr const char* const All[] = {GC_SOUND_NAMES(GC_SOUND_NAME_ENTRY)};
#undef GC_SOUND_NAME_ENTRY

}  // namespace gcSoundName
