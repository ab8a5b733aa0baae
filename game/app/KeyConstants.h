#pragma once
// The property keys of levels and packs, shared by the packs, the catalogue,
// the profiles' progress records, the screens and the scoring.
namespace gcKeys {

// Level keys.
inline constexpr const char* kName = "name";
inline constexpr const char* kPath = "path";
inline constexpr const char* kIsOpen = "is_open";
inline constexpr const char* kScore = "score";
inline constexpr const char* kStars = "stars";
inline constexpr const char* kNumber = "number";
inline constexpr const char* kTime = "time";
inline constexpr const char* kPlayCount = "play_count";

// Pack keys beyond name, number and is_open.
inline constexpr const char* kIsLock = "is_lock";
inline constexpr const char* kInapp = "inapp";
inline constexpr const char* kPrice = "price";
inline constexpr const char* kConditionToPass = "condition_to_pass";
inline constexpr const char* kBackground = "background";

// A level's best time before it was ever won.
inline constexpr float kNoTime = 9999.0f;

}  // namespace gcKeys
