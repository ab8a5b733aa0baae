/*
 * Reads trophies with their conditions from XML and marks them achieved as game values come in. A
 * value reaches Update with a trophy's name; the trophy weighs it against its condition, and a
 * result of at least 1.0 sets its achieved flag and posts the trophy on the event bus. The flags
 * belong to one player at a time, so choosing another player or forgetting the current one clears
 * them all, while the loaded trophies stay.
 */
#include "game/app/Trophies.h"

#include <cmath>
#include <cstdio>

#include "engine/core/EventBus.h"
#include "engine/core/TextUtils.h"
#include "game/app/Store.h"
#include "game/gameplay/EventIds.h"

// Any text not listed, an empty or misspelt one included, reads as Bool.
TrophyValueType ParseTrophyValueType(const std::string& text) {
    if (text == "float") return TrophyValueType::Float;
    if (text == "int") return TrophyValueType::Int;
    if (text == "uint") return TrophyValueType::UInt;
    return TrophyValueType::Bool;
}

// The fallback also serves ">=" itself, which has no line of its own.
TrophyOperator ParseTrophyOperator(const std::string& text) {
    if (text == "<") return TrophyOperator::Less;
    if (text == "<=") return TrophyOperator::LessEqual;
    if (text == "==") return TrophyOperator::Equal;
    if (text == ">") return TrophyOperator::Greater;
    if (text == "!=") return TrophyOperator::NotEqual;
    return TrophyOperator::GreaterEqual;
}

// The three attributes are checked before any field is written, so a false answer leaves the
// object untouched. A missing name is accepted and reads as empty.
bool TrophyValue::LoadXml(const pugi::xml_node& element) {
    const pugi::xml_attribute typeAttr = element.attribute("value_type");
    const pugi::xml_attribute valueAttr = element.attribute("value");
    const pugi::xml_attribute opAttr = element.attribute("operator");
    if (!typeAttr || !valueAttr || !opAttr) return false;
    name = element.attribute("name").as_string();
    type = ParseTrophyValueType(typeAttr.as_string());
    op = ParseTrophyOperator(opAttr.as_string());
    // All four values are cleared first, so that after a second read only the one matching the
    // type can be other than zero.
    boolValue = false;
    floatValue = 0.0f;
    intValue = 0;
    uintValue = 0;
    const std::string text = valueAttr.as_string();
    switch (type) {
        case TrophyValueType::Bool: boolValue = IsTrueText(text); break;
        case TrophyValueType::Float: floatValue = StringToFloat(text); break;
        case TrophyValueType::Int: intValue = StringToInt(text); break;
        case TrophyValueType::UInt: ParseUInt(text, uintValue); break;
    }
    return true;
}

namespace {

double Holds(bool holds) { return holds ? 1.0 : 0.0; }

// The ordering operators on one type; "==" and ">=" are handled by the caller.
template <typename T>
double Compare(TrophyOperator op, T v, T c) {
    switch (op) {
        case TrophyOperator::Greater: return Holds(v > c);
        case TrophyOperator::Less: return Holds(v < c);
        case TrophyOperator::NotEqual: return Holds(v != c);
        case TrophyOperator::LessEqual: return Holds(v <= c);
        default: return 0.0;
    }
}

// Under "==" and ">=" a zero condition value would divide by zero: it is met
// by any value of at least 0 under ">=", and by 0 itself under "==".
template <typename T>
double ZeroCondition(TrophyOperator op, T v) {
    return Holds(op == TrophyOperator::Equal ? v == T(0) : v >= T(0));
}

}  // namespace

// Answers how far value meets the condition, where 1.0 or more means met. Comparisons give exactly
// 0 or 1; ">=" on numbers gives the quotient, so a Float of 3 against 4 answers 0.75. The
// condition's type picks which field of value is read; value's own type is not looked at, so the
// caller must fill the matching field.
double EvaluateCondition(const TrophyValue& condition, const TrophyValue& value) {
    if (value.name != condition.name) return 0.0;
    const TrophyOperator op = condition.op;
    const bool ratio = op == TrophyOperator::Equal || op == TrophyOperator::GreaterEqual;
    switch (condition.type) {
        case TrophyValueType::Bool:
            if (ratio) return Holds(value.boolValue == condition.boolValue);
            return Compare<int>(op, value.boolValue ? 1 : 0, condition.boolValue ? 1 : 0);
        case TrophyValueType::Float: {
            const double v = value.floatValue, c = condition.floatValue;
            if (!ratio) return Compare<double>(op, v, c);  // a NaN differs from everything
            if (c == 0.0) return ZeroCondition<double>(op, v);
            return v / c;
        }
        case TrophyValueType::Int: {
            // 64 bits, so that the lowest int divided by -1 cannot overflow.
            const int64_t v = value.intValue, c = condition.intValue;
            if (!ratio) return Compare<int64_t>(op, v, c);
            if (c == 0) return ZeroCondition<int64_t>(op, v);
            // The division is done in whole numbers before the cast: 4 against 5 answers 0, 7
            // against 5 answers 1, so a count short of its goal shows no partial progress.
            return static_cast<double>(v / c);
        }
        case TrophyValueType::UInt: {
            const uint32_t v = value.uintValue, c = condition.uintValue;
            if (!ratio) return Compare<uint32_t>(op, v, c);
            if (c == 0) return ZeroCondition<uint32_t>(op, v);
            return static_cast<double>(v / c);
        }
    }
    return 0.0;
}

namespace KEL {

void G_TROPHY::LoadXml(const pugi::xml_node& element) {
    name = element.attribute("name").as_string();
    gc_id = element.attribute("gc_id").as_string();
    desc = element.attribute("desc").as_string();
    // The attribute is applied before the child element of the same name, which loads into the
    // same image after it.
    if (pugi::xml_attribute a = element.attribute("image_open")) imageOpen.SetTextureName(a.as_string());
    if (pugi::xml_attribute a = element.attribute("image_close")) imageClosed.SetTextureName(a.as_string());
    bonus = StringToInt(element.attribute("bonus").as_string());
    if (pugi::xml_node child = element.child("image_open")) imageOpen.LoadXml(child);
    if (pugi::xml_node child = element.child("image_close")) imageClosed.LoadXml(child);
    // After the first "condition", later sibling elements of any name are tried too; those without
    // the three needed attributes, such as a plain image element, are dropped by LoadXml.
    for (pugi::xml_node node = element.child("condition"); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        TrophyValue condition;
        if (condition.LoadXml(node)) conditions.push_back(condition);
    }
}

// True only on the call that earns the trophy: once achieved is set, later calls answer false
// until it is reset. A trophy with no condition, or with more than one, is not earned here.
bool G_TROPHY::Evaluate(const TrophyValue& value) {
    if (achieved || conditions.size() != 1) return false;
    achieved = EvaluateCondition(conditions.front(), value) >= 1.0;
    return achieved;
}

}  // namespace KEL

bool KCTrophyManager::Load(const std::string& fileName) {
    KCDocumentRef document = AcquireXmlDocument(fileName);
    if (!document) {
        ErrorLine("trophies: \"%s\" is missing or is not XML", EscapedForLine(fileName).c_str());
        return false;
    }
    const bool read = Read(*document);
    if (!read) ErrorLine("trophies: \"%s\" has no \"trophies\" element", EscapedForLine(fileName).c_str());
    return read;
}

// Every element under the root becomes a trophy, whatever its name, and is added after those
// already held, so reading two documents joins their lists.
bool KCTrophyManager::Read(const pugi::xml_document& document) {
    const pugi::xml_node root = document.child("trophies");
    if (!root) return false;
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        auto trophy = std::make_unique<KEL::G_TROPHY>();
        trophy->LoadXml(node);
        m_trophies.push_back(std::move(trophy));
    }
    return true;
}

// When two trophies share a name, the first read is found. Each trophy has its own allocation, so
// the pointer stays good while more are read, and ends with Clear.
KEL::G_TROPHY* KCTrophyManager::Find(const std::string& name) const {
    for (const auto& trophy : m_trophies)
        if (trophy->name == name) return trophy.get();
    return nullptr;
}

bool KCTrophyManager::Update(const std::string& trophyName, const TrophyValue& value) {
    KEL::G_TROPHY* trophy = Find(trophyName);
    // Evaluate sets the achieved flag as it answers, so it must run once per value and only for a
    // trophy that was found.
    if (!trophy || !trophy->Evaluate(value)) return false;
    // A manager without a bus (a catalogue read on its own) earns nothing.
    if (!m_bus) return false;
    // The bus applies the joins and leaves asked for meanwhile when it returns.
    m_bus->PostTrophy(gcEventId::TrophyEarned, trophy);
    return true;
}

// Destroys the trophies, so pointers obtained from Find must not be used afterwards; the selected
// player is kept.
void KCTrophyManager::Clear() { m_trophies.clear(); }

void KCTrophyManager::ResetAchieved() {
    for (const auto& trophy : m_trophies) trophy->achieved = false;
}

bool KCTrophyManager::SelectPlayer(const std::u16string& identity) {
    // Choosing the current player again must not reset the flags, or trophies already earned would
    // be posted again. The separate flag tells no player apart from one whose identity is empty.
    if (m_hasPlayer && m_player == identity) return false;
    m_player = identity;
    m_hasPlayer = true;
    ResetAchieved();
    return true;
}

void KCTrophyManager::ForgetPlayer(const std::u16string& identity) {
    // Forgetting anyone but the current player changes nothing, as the flags held are not theirs.
    if (!m_hasPlayer || m_player != identity) return;
    m_player.clear();
    m_hasPlayer = false;
    ResetAchieved();
}
