/*
 * Keeps one value in several forms at once (int, unsigned, float, text, vector) and groups such
 * values under string keys in a map. A setter computes the forms from its one argument, so the
 * getters only read a stored field. Map entries carry a link, the map's address plus
 * NotifyForward; SetInt, SetUInt, SetFloat and SetString end in Changed(), which follows it to
 * Notify and on to the owner's function with the key. Copying or moving entries loses or
 * misdirects that link, so the map's copy and move operations relink afterwards.
 */
#include "engine/core/Property.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/TextUtils.h"

namespace {

// Truncation towards zero that stays defined outside the target range:
// saturate at the limits, NaN gives 0.
template <typename Int>
Int SaturatingTruncate(float value) {
    if (std::isnan(value)) return 0;
    const double v = value;
    // Both limits are exact in double for 32- and 64-bit integers.
    const double upper = -static_cast<double>(std::numeric_limits<Int>::min());  // 2^(bits-1)
    // 2^31 is one past the int32_t maximum, hence >=, while -2^31 still fits, hence the strict
    // test below: 3e9 gives 2147483647 and -2.7 gives -2.
    if (v >= upper) return std::numeric_limits<Int>::max();
    if (v < -upper) return std::numeric_limits<Int>::min();
    return static_cast<Int>(v);
}

}  // namespace

// ---- KCProperty -------------------------------------------------------------

KCProperty::KCProperty(const KCProperty& other)
    : intValue(other.intValue),
      uintValue(other.uintValue),
      floatValue(other.floatValue),
      text(other.text),
      vector(other.vector) {
    // A copy of a map entry must not take the link: the map finds entries by address and would not
    // know the copy.
    if (!other.IsInMap()) {
        owner = other.owner;
        changeCallback = other.changeCallback;
    }
}

KCProperty& KCProperty::operator=(const KCProperty& other) {
    if (this == &other) return *this;
    intValue = other.intValue;
    uintValue = other.uintValue;
    floatValue = other.floatValue;
    text = other.text;
    vector = other.vector;
    // A target inside a map keeps its own link whatever the source is; a free one drops its
    // callback for a map entry and takes over a free source's. Assignment itself notifies nobody.
    if (!IsInMap()) {
        if (other.IsInMap()) {
            owner = nullptr;
            changeCallback = nullptr;
        } else {
            owner = other.owner;
            changeCallback = other.changeCallback;
        }
    }
    return *this;
}

// Membership has no flag of its own: the callback that Link installs is the mark.
bool KCProperty::IsInMap() const { return changeCallback == &KCPropertyMap::NotifyForward; }

void KCProperty::Changed() {
    if (changeCallback) changeCallback(owner, this);
}

void KCProperty::SetBool(bool value) {
    intValue = value ? 1 : 0;
    uintValue = value ? 1u : 0u;
    floatValue = value ? 1.0f : 0.0f;
    text = BoolToString(value);
    vector = KEL::KS_VECTOR2();
}

// SetInt(-1) leaves uintValue at 4294967295. floatValue may round above 2^24: 16777217 is held as
// 16777216.0.
void KCProperty::SetInt(int32_t value) {
    intValue = value;
    uintValue = static_cast<uint32_t>(value);
    floatValue = static_cast<float>(value);
    text = IntToString(value);
    vector = KEL::KS_VECTOR2();
    Changed();
}

void KCProperty::SetUInt(uint32_t value) {
    intValue = static_cast<int32_t>(value);
    uintValue = value;
    floatValue = static_cast<float>(value);
    text = UIntToString(value);
    vector = KEL::KS_VECTOR2();
    Changed();
}

// For 5e9 intValue saturates at 2147483647 while uintValue wraps to 705032704; for -1.5 they are
// -1 and 4294967295.
void KCProperty::SetFloat(float value) {
    intValue = SaturatingTruncate<int32_t>(value);
    // The unsigned form keeps the low 32 bits of the 64-bit truncation, so
    // a negative float gives its two's-complement bits.
    uintValue = static_cast<uint32_t>(static_cast<uint64_t>(SaturatingTruncate<int64_t>(value)));
    floatValue = value;
    text = FloatToString(value);
    vector = KEL::KS_VECTOR2();
    Changed();
}

void KCProperty::SetString(const std::string& value) {
    int i = 0;
    // Each number is parsed on its own and falls back to 0, so text that is no number still
    // replaces the old values.
    intValue = ParseInt(value, i) ? i : 0;
    unsigned u = 0;
    uintValue = ParseUInt(value, u) ? u : 0u;
    float f = 0.0f;
    floatValue = ParseFloat(value, f) ? f : 0.0f;
    text = value;
    vector = KEL::KS_VECTOR2();
    vector.Parse(value);
    Changed();
}

// ---- KCPropertyMap ------------------------------------------------------------

KCPropertyMap::KCPropertyMap(const KCPropertyMap& other)
    : m_entries(other.m_entries), m_ownerUser(other.m_ownerUser), m_ownerFunction(other.m_ownerFunction) {
    RelinkAll();
}

KCPropertyMap::KCPropertyMap(KCPropertyMap&& other) noexcept
    : m_entries(std::move(other.m_entries)), m_ownerUser(other.m_ownerUser), m_ownerFunction(other.m_ownerFunction) {
    other.m_entries.clear();
    // The moved entries still point at the other map, whose Notify would not find them.
    RelinkAll();
}

KCPropertyMap& KCPropertyMap::operator=(const KCPropertyMap& other) {
    if (this == &other) return *this;
    m_entries = other.m_entries;
    m_ownerUser = other.m_ownerUser;
    m_ownerFunction = other.m_ownerFunction;
    RelinkAll();
    return *this;
}

KCPropertyMap& KCPropertyMap::operator=(KCPropertyMap&& other) noexcept {
    if (this == &other) return *this;
    m_entries = std::move(other.m_entries);
    other.m_entries.clear();
    m_ownerUser = other.m_ownerUser;
    m_ownerFunction = other.m_ownerFunction;
    RelinkAll();
    return *this;
}

KCPropertyMap::~KCPropertyMap() = default;

void KCPropertyMap::Link(KCProperty& property) {
    property.owner = this;
    property.changeCallback = &KCPropertyMap::NotifyForward;
}

void KCPropertyMap::RelinkAll() {
    for (auto& entry : m_entries) Link(entry.second);
}

// For a known key the setter works on the linked entry, so the owner's function may run before
// this returns; nothing here uses the iterator afterwards. A new key is linked only once it sits
// in the map.
template <typename Setter>
void KCPropertyMap::SetWith(const std::string& key, Setter setter) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        setter(it->second);
        return;
    }
    // Set while unlinked, so that adding a key never notifies.
    KCProperty fresh;
    setter(fresh);
    Link(m_entries.emplace(key, fresh).first->second);
}

void KCPropertyMap::SetBool(const std::string& key, bool value) {
    SetWith(key, [value](KCProperty& p) { p.SetBool(value); });
}

void KCPropertyMap::SetString(const std::string& key, const std::string& value) {
    SetWith(key, [&value](KCProperty& p) { p.SetString(value); });
}

void KCPropertyMap::SetInt(const std::string& key, int32_t value) {
    SetWith(key, [value](KCProperty& p) { p.SetInt(value); });
}

void KCPropertyMap::SetUInt(const std::string& key, uint32_t value) {
    SetWith(key, [value](KCProperty& p) { p.SetUInt(value); });
}

void KCPropertyMap::SetFloat(const std::string& key, float value) {
    SetWith(key, [value](KCProperty& p) { p.SetFloat(value); });
}

// A known key takes only the text and derives the other fields from it again, which notifies; a
// new key takes the value fields as they are, and Link replaces any callback the source carried.
void KCPropertyMap::SetProperty(const std::string& key, const KCProperty& property) {
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        // Copy the text first: the source may be the stored property itself.
        const std::string text = property.text;
        it->second.SetString(text);
        return;
    }
    Link(m_entries.emplace(key, property).first->second);
}

KCProperty* KCPropertyMap::Find(const std::string& key) {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

const KCProperty* KCPropertyMap::Find(const std::string& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The reference points into the entry, or at one shared empty string for a missing key; copy it if
// the entry may change or go.
const std::string& KCPropertyMap::GetString(const std::string& key) const {
    static const std::string empty;
    const KCProperty* p = Find(key);
    return p ? p->text : empty;
}

int32_t KCPropertyMap::GetInt(const std::string& key) const {
    const KCProperty* p = Find(key);
    return p ? p->intValue : 0;
}

uint32_t KCPropertyMap::GetUInt(const std::string& key) const {
    const KCProperty* p = Find(key);
    return p ? p->uintValue : 0u;
}

float KCPropertyMap::GetFloat(const std::string& key) const {
    const KCProperty* p = Find(key);
    return p ? p->floatValue : 0.0f;
}

KEL::KS_VECTOR2 KCPropertyMap::GetVector(const std::string& key) const {
    const KCProperty* p = Find(key);
    return p ? p->vector : KEL::KS_VECTOR2();
}

void KCPropertyMap::SetOwner(void* user, KCPropertyOwnerFn function) {
    m_ownerUser = user;
    m_ownerFunction = function;
}

// A property does not know its key, so the entries are searched by address, at a cost linear in
// the map's size.
void KCPropertyMap::Notify(KCProperty* changed) {
    if (!m_ownerFunction) return;
    for (auto& entry : m_entries) {
        if (&entry.second == changed) {
            m_ownerFunction(m_ownerUser, entry.first, changed);
            // Leaves at once, because the owner's function may have changed the entries this loop
            // walks.
            return;
        }
    }
}

void KCPropertyMap::NotifyForward(void* owner, KCProperty* property) {
    if (owner) static_cast<KCPropertyMap*>(owner)->Notify(property);
}

// Adds to what the map holds; a repeated key overwrites, and element names are not checked. Only
// the exact lower-case words become bools, so "True" is stored as a string.
void KCPropertyMap::LoadXml(pugi::xml_node node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string key = child.attribute("key").value();
        const std::string value = child.attribute("value").value();
        if (value == "true") {
            SetBool(key, true);
        } else if (value == "false") {
            SetBool(key, false);
        } else {
            SetString(key, value);
        }
    }
}

// Only the text is written, as LoadXml rebuilds the other forms from the value. Children are
// appended, so saving twice into one node doubles them.
void KCPropertyMap::SaveXml(pugi::xml_node node) const {
    for (const auto& entry : m_entries) {
        pugi::xml_node param = node.append_child("param");
        param.append_attribute("key") = entry.first.c_str();
        param.append_attribute("value") = entry.second.text.c_str();
    }
}
