// Property values (the setter table) and property maps (notifications,
// copies and moves, XML reading and writing).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "engine/core/Property.h"

namespace {

// Checks that a property keeps the int, unsigned, float, text and vector forms of one value in
// step, and that a map of properties reports changes, keeps its entries linked to itself and reads
// and writes XML. The setter cases form a table run by one loop, with a fresh map for each case.
// Where notifications matter, a Recorder registered with the map collects key and text, and the
// test compares that list with the expected one.
struct SetterCase {
    const char* name;
    std::function<void(KCProperty&)> set;
    int32_t i;
    uint32_t u;
    float f;  // NaN: expect NaN
    const char* text;
    float vx, vy;
    bool notifies;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// The columns after the setter are int, unsigned, float, text, vector x and y, and whether the
// owner is told. Negative values wrap in the unsigned form: -2.5 truncates to -2, giving
// 4294967296 - 2 = 4294967294. For 1e10 the low 32 bits are 10000000000 - 2 * 4294967296 =
// 1410065408. For 1e30 and -inf the results match the low halves of the largest and smallest
// 64-bit integers, all ones and 0. A float cannot hold 4294967295, so that case expects the
// nearest one, 4294967296.
const SetterCase kSetterCases[] = {
    {"text 3.7", [](KCProperty& p) { p.SetString("3.7"); }, 3, 3u, 3.7f, "3.7", 0, 0, true},
    {"text two numbers", [](KCProperty& p) { p.SetString("10 20"); }, 10, 10u, 10.0f, "10 20", 10, 20, true},
    {"text not a number", [](KCProperty& p) { p.SetString("abc"); }, 0, 0u, 0.0f, "abc", 0, 0, true},
    {"text one number", [](KCProperty& p) { p.SetString("42"); }, 42, 42u, 42.0f, "42", 0, 0, true},
    {"int -7", [](KCProperty& p) { p.SetInt(-7); }, -7, 4294967289u, -7.0f, "-7", 0, 0, true},
    {"uint max", [](KCProperty& p) { p.SetUInt(4294967295u); }, -1, 4294967295u, 4294967296.0f, "4294967295", 0, 0, true},
    {"float -2.5", [](KCProperty& p) { p.SetFloat(-2.5f); }, -2, 4294967294u, -2.5f, "-2.5", 0, 0, true},
    {"float six digits", [](KCProperty& p) { p.SetFloat(123456.7f); }, 123456, 123456u, 123456.7f, "123457", 0, 0, true},
    // Out of the int range: the int form saturates, the unsigned form keeps
    // the low 32 bits of the 64-bit truncation.
    {"float 1e10", [](KCProperty& p) { p.SetFloat(1e10f); }, kIntMax, 1410065408u, 1e10f, "1e+10", 0, 0, true},
    {"float -3e9", [](KCProperty& p) { p.SetFloat(-3e9f); }, kIntMin, 1294967296u, -3e9f, "-3e+09", 0, 0, true},
    {"float 1e30", [](KCProperty& p) { p.SetFloat(1e30f); }, kIntMax, 4294967295u, 1e30f, "1e+30", 0, 0, true},
    {"float -inf", [](KCProperty& p) { p.SetFloat(-kInf); }, kIntMin, 0u, -kInf, "-inf", 0, 0, true},
    {"float NaN", [](KCProperty& p) { p.SetFloat(kNaN); }, 0, 0u, kNaN, "nan", 0, 0, true},
    {"bool true", [](KCProperty& p) { p.SetBool(true); }, 1, 1u, 1.0f, "1", 0, 0, false},
    {"bool false", [](KCProperty& p) { p.SetBool(false); }, 0, 0u, 0.0f, "0", 0, 0, false},
};

// Records the owner-function calls of a map.
struct Recorder {
    std::vector<std::pair<std::string, std::string>> calls;  // key, text at the call

    // Static so that it can be passed as a plain function; user is the Recorder that Watch
    // registered. The text is copied, so later changes to the property do not alter the record.
    static void OnChange(void* user, const std::string& key, KCProperty* property) {
        static_cast<Recorder*>(user)->calls.emplace_back(key, property->text);
    }
    // Registers this object's address, so the Recorder must not move or die while a watched map
    // can still change.
    void Watch(KCPropertyMap& map) { map.SetOwner(this, &Recorder::OnChange); }
};

// The returned node is a handle into doc, so doc must outlive its use, and parsing into the same
// doc again invalidates earlier nodes. A parse error is recorded as a test failure but does not
// stop the caller.
pugi::xml_node Parse(pugi::xml_document& doc, const char* text) {
    EXPECT_TRUE(doc.load_string(text)) << text;
    return doc.document_element();
}

}  // namespace

TEST(PropertyTest, SettersWriteEveryFormAndNotifyExceptBooleans) {
    for (const auto& c : kSetterCases) {
        SCOPED_TRACE(c.name);
        // Start from a property that holds a vector, so that every setter is
        // seen to reset it.
        KCPropertyMap map;
        Recorder recorder;
        recorder.Watch(map);
        // Adding a key makes no call, so the recorder is still empty when the case's setter runs,
        // although it is already watching.
        map.SetString("k", "9 9");
        KCProperty& p = *map.Find("k");
        ASSERT_EQ(p.vector, KEL::KS_VECTOR2(9, 9));

        c.set(p);
        EXPECT_EQ(p.intValue, c.i);
        EXPECT_EQ(p.uintValue, c.u);
        // NaN is unequal even to itself, so it cannot go through the comparison below.
        if (std::isnan(c.f)) {
            EXPECT_TRUE(std::isnan(p.floatValue));
        } else {
            EXPECT_FLOAT_EQ(p.floatValue, c.f);
        }
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.vector, KEL::KS_VECTOR2(c.vx, c.vy));
        if (c.notifies) {
            // Fatal on a mismatch, because the next lines index the first call.
            ASSERT_EQ(recorder.calls.size(), 1u);
            EXPECT_EQ(recorder.calls[0].first, "k");
            // OnChange copied this text during the call, so the new text must be in place before
            // the owner is told.
            EXPECT_EQ(recorder.calls[0].second, c.text);
        } else {
            EXPECT_TRUE(recorder.calls.empty());
        }
    }
}

TEST(PropertyTest, DefaultPropertyIsEmptyAndUnlinked) {
    KCProperty p;
    EXPECT_EQ(p.intValue, 0);
    EXPECT_EQ(p.uintValue, 0u);
    EXPECT_EQ(p.floatValue, 0.0f);
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.vector, KEL::KS_VECTOR2());
    EXPECT_EQ(p.owner, nullptr);
    EXPECT_EQ(p.changeCallback, nullptr);
    p.SetInt(3);  // no callback: nothing to call
    EXPECT_EQ(p.text, "3");
}

TEST(PropertyTest, FreeCallbackIsCopiedWithTheProperty) {
    // Static because the callback below is a lambda without captures, which can reach static
    // locals but not automatic ones.
    static int calls = 0;
    static void* seenOwner = nullptr;
    int token = 0;
    KCProperty p;
    p.owner = &token;
    p.changeCallback = [](void* owner, KCProperty*) {
        ++calls;
        seenOwner = owner;
    };
    // This property was linked by hand and is in no map, so the copy takes over owner and
    // callback. A copy of a property stored in a map behaves differently and ends up with a null
    // owner.
    KCProperty copy(p);
    copy.SetString("x");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenOwner, &token);
}

// The map's owner hears every change of an existing key made through a
// property setter, never the adding of a key, never a boolean.
TEST(PropertyMapTest, OwnerHearsChangesOfExistingKeysOnly) {
    KCPropertyMap map;
    Recorder r;
    r.Watch(map);
    using Calls = std::vector<std::pair<std::string, std::string>>;

    struct Step {
        const char* what;
        std::function<void()> run;
        Calls expected;  // calls made by this step
    };
    KCProperty given;
    given.SetString("7 8");
    pugi::xml_document doc;
    // The steps share one map and run in order, so each builds on the keys left by those before
    // it: the setter on "b" needs the step that added "b", and the later "n" steps need the first.
    const Step steps[] = {
        {"new int", [&] { map.SetInt("n", 1); }, {}},
        {"existing int", [&] { map.SetInt("n", 2); }, {{"n", "2"}}},
        {"existing uint", [&] { map.SetUInt("n", 3); }, {{"n", "3"}}},
        {"existing float", [&] { map.SetFloat("n", 0.5f); }, {{"n", "0.5"}}},
        {"existing text", [&] { map.SetString("n", "x"); }, {{"n", "x"}}},
        {"existing bool", [&] { map.SetBool("n", true); }, {}},
        {"new bool", [&] { map.SetBool("b", false); }, {}},
        {"setter on a stored property", [&] { map.Find("b")->SetInt(5); }, {{"b", "5"}}},
        {"new property", [&] { map.SetProperty("p", given); }, {}},
        {"existing property re-derived from text", [&] { map.SetProperty("n", given); }, {{"n", "7 8"}}},
        {"xml overwrite", [&] {
             // Three elements give one call: "n" exists and is set from text, "b" exists but
             // 'true' is stored as a boolean and stays silent, and "q" is new.
             map.LoadXml(Parse(doc, "<r><i key='n' value='9'/><i key='b' value='true'/><i key='q' value='1'/></r>"));
         },
         {{"n", "9"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        r.calls.clear();
        step.run();
        EXPECT_EQ(r.calls, step.expected);
    }
    // SetProperty on an existing key re-derives every form from the text.
    map.SetProperty("n", given);
    EXPECT_EQ(map.Find("n")->vector, KEL::KS_VECTOR2(7, 8));
    EXPECT_EQ(map.Find("n")->intValue, 7);
    // A stored property can be set from itself.
    map.SetProperty("n", *map.Find("n"));
    EXPECT_EQ(map.GetString("n"), "7 8");
    EXPECT_EQ(map.size(), 4u);  // b, n, p, q
}

TEST(PropertyMapTest, MissingKeysReadAsEmpty) {
    // The map is const, so a lookup of a missing key has to return a default without inserting an
    // entry.
    const KCPropertyMap map;
    EXPECT_EQ(map.Find("none"), nullptr);
    EXPECT_EQ(map.GetString("none"), "");
    EXPECT_EQ(map.GetInt("none"), 0);
    EXPECT_EQ(map.GetUInt("none"), 0u);
    EXPECT_EQ(map.GetFloat("none"), 0.0f);
    EXPECT_EQ(map.GetVector("none"), KEL::KS_VECTOR2());
    EXPECT_FALSE(map.GetBool("none"));
}

// A boolean setting reads as its int form not 0, whatever text it came from.
TEST(PropertyMapTest, BooleanSettingsReadTheIntForm) {
    pugi::xml_document doc;
    KCPropertyMap map;
    map.LoadXml(Parse(doc,
                      "<r><p key='t' value='true'/><p key='f' value='false'/><p key='two' value='2'/>"
                      "<p key='half' value='0.5'/><p key='yes' value='yes'/><p key='neg' value='-1'/></r>"));
    // The answer follows the int form: 'true' is stored as 1, '0.5' truncates to 0, 'yes' holds no
    // number and gives 0, and -1 counts as true because it is not 0.
    const std::pair<const char*, bool> expected[] = {{"t", true},     {"f", false},   {"two", true},
                                                     {"half", false}, {"yes", false}, {"neg", true}};
    for (const auto& e : expected) EXPECT_EQ(map.GetBool(e.first), e.second) << e.first;
}

// Copies and moves keep every property pointing at the map that holds it;
// a property copied out of a map is a free value that never calls back.
TEST(PropertyMapTest, CopiesAndMovesKeepPropertiesOwnedByTheirMap) {
    Recorder r;
    // The map is returned by value, so it may be moved on the way out; the ownership check on the
    // result covers that path too.
    auto make = [&r] {
        KCPropertyMap m;
        r.Watch(m);
        m.SetInt("a", 1);
        m.SetString("b", "two");
        return m;
    };
    // Compares addresses: an entry still pointing at the source map after a copy or move would
    // fail here.
    auto expectOwnedBy = [](const KCPropertyMap& m) {
        for (const auto& e : m) {
            EXPECT_EQ(e.second.owner, &m) << e.first;
            EXPECT_TRUE(e.second.IsInMap()) << e.first;
        }
    };

    KCPropertyMap original = make();
    expectOwnedBy(original);

    KCPropertyMap copied(original);
    expectOwnedBy(copied);
    KCPropertyMap assigned;
    // A key that the source lacks shows that assignment replaces the old contents instead of
    // merging into them.
    assigned.SetInt("gone", 0);
    assigned = original;
    expectOwnedBy(assigned);
    EXPECT_FALSE(assigned.Has("gone"));

    KCPropertyMap moved(std::move(copied));
    expectOwnedBy(moved);
    KCPropertyMap moveAssigned;
    moveAssigned = std::move(assigned);
    expectOwnedBy(moveAssigned);

    // Changes reach the owner function through the map that holds them and
    // leave the other maps alone.
    r.calls.clear();
    // Neither map was passed to Watch; the recorder reached them from original by copy and move.
    // One change goes through the map and the other through a stored property, and both must be
    // reported.
    moveAssigned.SetInt("a", 5);
    moved.Find("b")->SetString("three");
    EXPECT_EQ(r.calls, (std::vector<std::pair<std::string, std::string>>{{"a", "5"}, {"b", "three"}}));
    EXPECT_EQ(original.GetInt("a"), 1);
    EXPECT_EQ(original.GetString("b"), "two");

    // A property copied out of a map outlives it safely.
    KCProperty loose;
    {
        KCPropertyMap temporary = make();
        loose = *temporary.Find("a");
    }
    // The map that held the source is destroyed by now. The null owner is what keeps the SetInt
    // below from calling back into it.
    EXPECT_EQ(loose.owner, nullptr);
    r.calls.clear();
    loose.SetInt(9);
    EXPECT_TRUE(r.calls.empty());

    // Assigning into a stored property keeps it linked to its map.
    *original.Find("a") = loose;
    // The assignment took the value from loose but not its null owner.
    EXPECT_EQ(original.Find("a")->owner, &original);
    original.Find("a")->SetInt(10);
    // The list was last cleared before loose was set, so this one call comes from SetInt(10), and
    // the assignment itself made none.
    EXPECT_EQ(r.calls.size(), 1u);
}

TEST(PropertyMapTest, LoadXmlReadsEveryChildElement) {
    pugi::xml_document doc;
    KCPropertyMap map;
    // Both keys exist before loading: "keep" is not in the XML and must survive, while "over" must
    // be replaced.
    map.SetString("keep", "old");
    map.SetString("over", "old");
    map.LoadXml(Parse(doc,
                      "<settings>"
                      "  <param key='on' value='true'/>"
                      "  <param key='off' value='false'/>"
                      "  <param key='word' value='True'/>"
                      "  <anything key='over' value='10 20'/>"
                      "  <!-- a comment -->loose text"
                      "  <param value='no key'/>"
                      "  <param key='no value'/>"
                      "</settings>"));
    struct Expect {
        const char* key;
        const char* text;
        int32_t i;
    };
    // Listed in the map's key order, since the loop walks both together. A missing key attribute
    // gives the empty key, which sorts first, and a missing value gives empty text. Only
    // lower-case 'true' and 'false' become 1 and 0 here; 'True' stays text with int form 0. The
    // comment and the loose text add no entry.
    const Expect expected[] = {
        {"", "no key", 0}, {"keep", "old", 0}, {"no value", "", 0}, {"off", "0", 0},
        {"on", "1", 1},    {"over", "10 20", 10}, {"word", "True", 0},
    };
    // Fatal on a mismatch, so the iterator below cannot run past the end of a shorter map.
    ASSERT_EQ(map.size(), std::size(expected));
    auto it = map.begin();
    for (const auto& e : expected) {
        EXPECT_EQ(it->first, e.key);
        EXPECT_EQ(it->second.text, e.text) << e.key;
        EXPECT_EQ(it->second.intValue, e.i) << e.key;
        ++it;
    }
    EXPECT_EQ(map.GetVector("over"), KEL::KS_VECTOR2(10, 20));
}

TEST(PropertyMapTest, SaveXmlWritesParamsInKeyOrderAndRoundTrips) {
    pugi::xml_document in;
    KCPropertyMap map;
    map.LoadXml(Parse(in, "<r><p key='b' value='true'/><p key='a' value='3.7'/><p key='C' value='x y'/></r>"));
    map.SetFloat("f", 0.1f);

    pugi::xml_document out;
    map.SaveXml(out.append_child("settings"));
    // Element names, attribute order and values, in key order.
    std::string written;
    // Flattening the output into one string lets a single comparison cover element names,
    // attribute order, values and element order.
    for (pugi::xml_node param : out.document_element().children()) {
        written += param.name();
        for (pugi::xml_attribute a : param.attributes()) written += std::string(" ") + a.name() + "=" + a.value();
        written += ";";
    }
    EXPECT_EQ(written, "param key=C value=x y;param key=a value=3.7;param key=b value=1;param key=f value=0.1;");

    // Keys are ordered by unsigned bytes: upper case, then '_', lower case,
    // then UTF-8 letters beyond ASCII.
    KCPropertyMap bytes;
    // With signed bytes 0xC3 would be negative and sort first. As unsigned values the leading
    // bytes are B 66, _ 95, b 98 and 195, which is the expected order.
    for (const char* key : {"\xC3\xA9", "b", "_", "B"}) bytes.SetInt(key, 1);
    std::string order;
    for (const auto& e : bytes) order += e.first + ",";
    EXPECT_EQ(order, "B,_,b,\xC3\xA9,");

    KCPropertyMap again;
    again.LoadXml(out.document_element());
    ASSERT_EQ(again.size(), map.size());
    for (const auto& e : map) {
        const KCProperty* p = again.Find(e.first);
        ASSERT_NE(p, nullptr) << e.first;
        // The saved elements carry only key and text, so matching int and vector forms show that
        // loading derives them again from the text.
        EXPECT_EQ(p->text, e.second.text);
        EXPECT_EQ(p->intValue, e.second.intValue);
        EXPECT_EQ(p->vector, e.second.vector);
    }
}

namespace {

// A C++ locale that writes 1234.5 as "1.234,5".
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The characters are group sizes, not digits: \3 means groups of three, and the last size
    // repeats, so 1234567 would be written as 1.234.567 under this locale.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST(PropertyTest, NumbersAreWrittenInTheCLocaleWhateverTheGlobalLocale) {
    // The new locale takes ownership of the facet and deletes it with its last user, so there is
    // no matching delete. The call returns the former global locale, which is kept for restoring.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    KCProperty p;
    p.SetFloat(1234.5f);
    // Copied out because the next setter overwrites p.text.
    const std::string floatText = p.text;
    p.SetInt(1234567);
    const std::string intText = p.text;
    p.SetUInt(4000000000u);
    const std::string uintText = p.text;
    // Restored before the checks, so that neither their output nor later tests run under the comma
    // locale.
    std::locale::global(previous);
    EXPECT_EQ(floatText, "1234.5");
    EXPECT_EQ(intText, "1234567");
    EXPECT_EQ(uintText, "4000000000");
}
