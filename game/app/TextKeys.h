#pragma once
// The string-table keys the code looks up itself (every other key is named
// by a data file), and the trophies it tests by name (a trophy's name is
// also the key of its title). One list makes both the constants and All,
// so the data check (tests/tools) sees every key the code has.
namespace gcTextKey {

#define GC_TEXT_KEYS(X)                                   \
    X(WindowTitle, "windowname_txt_premium")              \
    X(TitleHello, "title_txt_hello")                      \
    X(TitleHelloProfile, "title_txt_hello_profile")       \
    X(TitleProfileChange, "title_txt_profile_change")     \
    X(PriceLoading, "loading")

#define GC_TEXT_KEY_CONSTANT(name, text) inline constexpr const char* name = text;
GC_TEXT_KEYS(GC_TEXT_KEY_CONSTANT)
#undef GC_TEXT_KEY_CONSTANT

#define GC_TEXT_KEY_ENTRY(name, text) text,
inline constexpr const char* const All[] = {GC_TEXT_KEYS(GC_TEXT_KEY_ENTRY)};
#undef GC_TEXT_KEY_ENTRY

}  // namespace gcTextKey

namespace gcTrophyName {

#define GC_TROPHY_NAMES(X)                                      \
    X(Training, "achievements_txt_training01_name")             \
    X(NoHintStreak, "achievements_txt_hints01_no_name")         \
    X(NoErrorStreak, "achievements_txt_noerrors01_name")        \
    X(FirstHint, "achievements_txt_hints01_name")               \
    X(InTime, "achievements_txt_intime01_name")                 \
    X(LivesBought, "achievements_txt_lives01_buy_name")         \
    X(Stars1, "achievements_txt_stars01_name")                  \
    X(Stars2, "achievements_txt_stars02_name")                  \
    X(Stars3, "achievements_txt_stars03_name")                  \
    X(Money1, "achievements_txt_currency01_name")               \
    X(Money2, "achievements_txt_currency02_name")               \
    X(Money3, "achievements_txt_currency03_name")               \
    X(AllTrophies, "achievements_txt_alltrophies_name")

#define GC_TROPHY_NAME_CONSTANT(name, text) inline constexpr const char* name = text;
GC_TROPHY_NAMES(GC_TROPHY_NAME_CONSTANT)
#undef GC_TROPHY_NAME_CONSTANT

#define GC_TROPHY_NAME_ENTRY(name, text) text,
inline constexpr const char* const All[] = {GC_TROPHY_NAMES(GC_TROPHY_NAME_ENTRY)};
#undef GC_TROPHY_NAME_ENTRY

}  // namespace gcTrophyName
