#pragma once
// Trophies: achievements read from the edition's trophies file, each with a
// condition on one named value. The game supplies values after a level, a
// purchase or a change of player; the manager marks a trophy achieved the
// first time its condition is met and announces it once on the event bus
// (gcEventId::TrophyEarned, carrying the G_TROPHY).
//
// The achieved flags belong to one player at a time, named by the player's
// identity (the profile's name), never by the address of a profile object:
// a profile made after another was deleted may live at the same address and
// must not inherit its trophies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/graphics/Animation.h"

class KCEventBus;

enum class TrophyValueType : int32_t { Bool = 0, Float = 1, Int = 2, UInt = 3 };

enum class TrophyOperator : int32_t {
    Greater = 0,       // ">"
    Less = 1,          // "<"
    Equal = 2,         // "==": a ratio test like ">=" (the data rely on it)
    NotEqual = 3,      // "!="
    GreaterEqual = 4,  // ">="
    LessEqual = 5,     // "<="
};

// Both a trophy's condition and a value supplied to test it. A supplied
// value counts only by its name and the field of the condition's type.
struct TrophyValue {
    std::string name;
    bool boolValue = false;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    TrophyValueType type = TrophyValueType::Bool;
    TrophyOperator op = TrophyOperator::Equal;

    // A condition element; false (nothing read) unless it has all three of
    // "value_type", "value" and "operator".
    bool LoadXml(const pugi::xml_node& element);
};

// "bool", "float", "int", "uint"; any other text is bool.
TrophyValueType ParseTrophyValueType(const std::string& text);
// "<", "<=", "==", ">=", ">", "!="; any other text is ">=".
TrophyOperator ParseTrophyOperator(const std::string& text);

// The progress of a supplied value against one condition: 1.0 when it is
// met, 0.0 when not, and for "==" and ">=" on numbers the ratio reached so
// far (supplied / condition, integer division for the integer types). A
// condition value of 0 there never divides: it is met by a value of at least
// 0 under ">=", and by 0 itself under "==". A different name gives 0.0.
double EvaluateCondition(const TrophyValue& condition, const TrophyValue& value);

namespace KEL {

class G_TROPHY {
public:
    std::string name;  // identity and text key ("achievements_txt_..._name")
    std::string gc_id;
    std::string desc;  // text key of the description
    G_ANIMATION imageOpen;
    G_ANIMATION imageClosed;
    int32_t bonus = 0;  // money the game adds when it is earned
    bool achieved = false;
    std::vector<TrophyValue> conditions;

    G_TROPHY() = default;
    G_TROPHY(const G_TROPHY&) = delete;
    G_TROPHY& operator=(const G_TROPHY&) = delete;

    // One child of the file's "trophies" element.
    void LoadXml(const pugi::xml_node& element);
    // Sets achieved and answers true when the trophy was not achieved yet,
    // has exactly one condition, and the value meets it.
    bool Evaluate(const TrophyValue& value);
};

}  // namespace KEL

class KCTrophyManager {
public:
    explicit KCTrophyManager(KCEventBus* bus = nullptr) : m_bus(bus) {}
    explicit KCTrophyManager(KCEventBus& bus) : m_bus(&bus) {}
    KCTrophyManager(const KCTrophyManager&) = delete;
    KCTrophyManager& operator=(const KCTrophyManager&) = delete;

    // Reads the trophies file (a resource name) and appends its trophies.
    // False, with a message on standard error, when the file is missing, is
    // not XML or has no "trophies" element.
    bool Load(const std::string& fileName);
    // The same from a parsed document.
    bool Read(const pugi::xml_document& document);

    // The first trophy of exactly that name, or null.
    KEL::G_TROPHY* Find(const std::string& name) const;
    // True only when this call earned the named trophy; it is then posted
    // as TrophyEarned at once (when the manager has a bus).
    bool Update(const std::string& trophyName, const TrophyValue& value);
    // Deletes every trophy.
    void Clear();

    // Whose achieved flags these are. A different identity clears every flag
    // and answers true (the game then derives them from that player's data);
    // the same identity again answers false and changes nothing.
    bool SelectPlayer(const std::u16string& identity);
    // A profile that is deleted: when it is the selected one its flags are
    // cleared and no player is selected, so that a new profile, even one of
    // the same name, starts without them.
    void ForgetPlayer(const std::u16string& identity);
    bool HasPlayer() const { return m_hasPlayer; }
    const std::u16string& PlayerIdentity() const { return m_player; }
    // Clears the achieved flag of every trophy.
    void ResetAchieved();

    const std::vector<std::unique_ptr<KEL::G_TROPHY>>& Trophies() const { return m_trophies; }
    KCEventBus* EventBus() const { return m_bus; }

private:
    std::vector<std::unique_ptr<KEL::G_TROPHY>> m_trophies;  // file order
    KCEventBus* m_bus = nullptr;
    std::u16string m_player;
    bool m_hasPlayer = false;
};
