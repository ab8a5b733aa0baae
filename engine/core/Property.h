#pragma once
// Typed property values and string-keyed property maps.
//
// A KCProperty keeps one value in all its forms at once (signed, unsigned,
// float, text and 2-D vector), so that readers take the form they need
// without converting. A KCPropertyMap holds properties by key (byte-wise
// order) and tells an optional owner function about changes made through
// the property setters. Maps are read from and written to XML as lists of
// key/value elements.
#include <cstdint>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Values.h"

class KCProperty;
class KCPropertyMap;

// Called after a setter changed a property: (owner, property).
using KCPropertyChangeFn = void (*)(void* owner, KCProperty* property);
// The map's owner function: (owner user value, key, property).
using KCPropertyOwnerFn = void (*)(void* user, const std::string& key, KCProperty* property);

class KCProperty {
public:
    int32_t intValue = 0;
    uint32_t uintValue = 0;
    float floatValue = 0.0f;
    std::string text;
    KEL::KS_VECTOR2 vector;
    // The map that holds this property, handed to the change callback.
    void* owner = nullptr;
    KCPropertyChangeFn changeCallback = nullptr;

    KCProperty() = default;
    // Copies all seven fields, except that the link of a property held by a
    // map (owner = that map) is not carried over: the copy is a free value,
    // so it can never call back into a map that may be gone by then.
    KCProperty(const KCProperty& other);
    // Takes the value forms. A property held by a map stays linked to its
    // map; any other property takes the source's link as the copy does.
    KCProperty& operator=(const KCProperty& other);

    // Each setter writes all five forms. All but SetBool call the change
    // callback afterwards, when there is one.
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetUInt(uint32_t value);
    // Integer forms truncate towards zero; values beyond the integer range
    // saturate and NaN gives 0.
    void SetFloat(float value);
    // Numbers are read from the leading part of the text (0 when there is
    // none); the vector needs two numbers separated by a blank, else (0, 0).
    void SetString(const std::string& value);

    // True when this property is held by a map (linked to its notifier).
    bool IsInMap() const;

private:
    void Changed();
};

class KCPropertyMap {
public:
    using Entries = std::map<std::string, KCProperty>;
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    KCPropertyMap() = default;
    // Copies and moves keep every property's owner pointing at the map that
    // holds it, and carry the owner callback pair along.
    KCPropertyMap(const KCPropertyMap& other);
    KCPropertyMap(KCPropertyMap&& other) noexcept;
    KCPropertyMap& operator=(const KCPropertyMap& other);
    KCPropertyMap& operator=(KCPropertyMap&& other) noexcept;
    virtual ~KCPropertyMap();

    // Insert or overwrite. A new key is set before it is linked to the map,
    // so adding a key never notifies; an existing key notifies through the
    // property setter (booleans never notify).
    void SetBool(const std::string& key, bool value);
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int32_t value);
    void SetUInt(const std::string& key, uint32_t value);
    void SetFloat(const std::string& key, float value);
    // New key: a copy of the property is inserted (no notification).
    // Existing key: the stored property is set from the given text.
    void SetProperty(const std::string& key, const KCProperty& property);

    // Lookup; null when the key is missing.
    KCProperty* Find(const std::string& key);
    const KCProperty* Find(const std::string& key) const;
    bool Has(const std::string& key) const { return m_entries.count(key) != 0; }
    // Readers for settings: a missing key reads as empty text and 0.
    const std::string& GetString(const std::string& key) const;
    int32_t GetInt(const std::string& key) const;
    uint32_t GetUInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    KEL::KS_VECTOR2 GetVector(const std::string& key) const;
    // A boolean setting is its int form not 0 (booleans are stored as "1"/"0").
    bool GetBool(const std::string& key) const { return GetInt(key) != 0; }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const Entries& GetEntries() const { return m_entries; }

    void SetOwner(void* user, KCPropertyOwnerFn function);
    void* GetOwnerUser() const { return m_ownerUser; }
    KCPropertyOwnerFn GetOwnerFunction() const { return m_ownerFunction; }

    // Tells the owner function which entry changed; a property that is not
    // one of this map's entries is ignored.
    void Notify(KCProperty* changed);

    // Every child element of the node, in document order: attribute "key"
    // (empty when missing) and "value"; "true"/"false" become booleans.
    void LoadXml(pugi::xml_node node);
    // Appends one "param" element (attributes "key", "value") per entry,
    // in key order.
    void SaveXml(pugi::xml_node node) const;

    // The change callback of every property held by a map.
    static void NotifyForward(void* owner, KCProperty* property);

private:
    void Link(KCProperty& property);
    void RelinkAll();
    template <typename Setter>
    void SetWith(const std::string& key, Setter setter);

    Entries m_entries;
    void* m_ownerUser = nullptr;
    KCPropertyOwnerFn m_ownerFunction = nullptr;
};
