// Trophies read with their conditions and earned by named values: the
// condition table (zero condition values included), the file's reading
// rules, the manager's once-only announcement on the bus, achieved flags
// that follow the player's identity, and the game's own trophies file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/engine/GameContext.h"
#include "game/app/PlayerManager.h"
#include "game/app/ShopServices.h"
#include "game/app/Trophies.h"
#include "game/gameplay/EventIds.h"
#include "tests/app/shop_support.h"

namespace {

using shoptest::ShopTest;
using T = TrophyValueType;
using Op = TrophyOperator;

// Spreads one number over the bool, float, int and uint fields, so the condition's type alone
// decides which is read: 7 becomes true, 7.0f, 7 and 7u. The number must fit int32_t once
// truncated, as the cast has no check.
TrophyValue Condition(T type, Op op, double value, const char* name = "") {
    TrophyValue c;
    c.name = name;
    c.type = type;
    c.op = op;
    c.boolValue = value != 0.0;
    c.floatValue = static_cast<float>(value);
    // Converting NaN to an integer type is undefined in C++, so for NaN both integer fields keep
    // their defaults. boolValue is true then, because NaN differs from 0.0.
    if (!std::isnan(value)) {
        c.intValue = static_cast<int32_t>(value);
        // A double of -1 or below has no defined conversion to unsigned, so negatives are clamped:
        // -5 gives intValue -5 and uintValue 0.
        c.uintValue = value < 0 ? 0u : static_cast<uint32_t>(value);
    }
    return c;
}

// Only the field of the condition's type counts, so every field is set.
TrophyValue Supplied(double value, const char* name = "") { return Condition(T::Bool, Op::Equal, value, name); }

// One row of the table. progress is the expected result: for >= and == against a non-zero
// condition the ratio of value to condition, for the other operators 1.0 when the comparison holds
// and 0.0 when it does not.
struct ConditionCase {
    const char* what;
    TrophyValue condition;
    TrophyValue value;
    double progress;
};

// Integer conditions divide as integers, so 7 against 10 gives 0 and 25 against 10 gives 2, while
// the float type keeps the fraction 0.7. Against a condition value of 0 the comparison itself
// decides: 4 >= 0 gives 1, 3 == 0 gives 0. Differing names give 0 whatever the numbers.
TEST(TrophyCondition, ProgressTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TrophyValue lowest = Supplied(0);
    // Only intValue is replaced, since the row that uses it has an int condition. Divided by -1 it
    // gives 2147483648, one more than int32_t can hold, so the expected progress needs a wider
    // type such as double.
    lowest.intValue = std::numeric_limits<int32_t>::min();
    const ConditionCase cases[] = {
        {"int >= 10, 7 truncates to 0", Condition(T::Int, Op::GreaterEqual, 10), Supplied(7), 0.0},
        {"int >= 10, 10", Condition(T::Int, Op::GreaterEqual, 10), Supplied(10), 1.0},
        {"int >= 10, 25", Condition(T::Int, Op::GreaterEqual, 10), Supplied(25), 2.0},
        {"float >= 10, 7 is a fraction", Condition(T::Float, Op::GreaterEqual, 10), Supplied(7), 0.7},
        {"uint >= 10, 7", Condition(T::UInt, Op::GreaterEqual, 10), Supplied(7), 0.0},
        {"== is the ratio rule too", Condition(T::Int, Op::Equal, 10), Supplied(25), 2.0},
        {"bool == true, true", Condition(T::Bool, Op::Equal, 1), Supplied(1), 1.0},
        {"bool >= true, false", Condition(T::Bool, Op::GreaterEqual, 1), Supplied(0), 0.0},
        {"bool != true, false", Condition(T::Bool, Op::NotEqual, 1), Supplied(0), 1.0},
        {"bool > false, true", Condition(T::Bool, Op::Greater, 0), Supplied(1), 1.0},
        {"int > 3, 3", Condition(T::Int, Op::Greater, 3), Supplied(3), 0.0},
        {"int < 3, -5", Condition(T::Int, Op::Less, 3), Supplied(-5), 1.0},
        {"float <= 60, 45.5", Condition(T::Float, Op::LessEqual, 60), Supplied(45.5), 1.0},
        {"float <= 60, 9999", Condition(T::Float, Op::LessEqual, 60), Supplied(9999), 0.0},
        {"float != NaN, NaN", Condition(T::Float, Op::NotEqual, nan), Supplied(nan), 1.0},
        {"another name, any number", Condition(T::Int, Op::GreaterEqual, 1, "stars"), Supplied(50, "money"), 0.0},
        // A condition value of 0 never divides.
        {"int >= 0, 0", Condition(T::Int, Op::GreaterEqual, 0), Supplied(0), 1.0},
        {"int >= 0, 4", Condition(T::Int, Op::GreaterEqual, 0), Supplied(4), 1.0},
        {"int >= 0, -1", Condition(T::Int, Op::GreaterEqual, 0), Supplied(-1), 0.0},
        {"int == 0, 0", Condition(T::Int, Op::Equal, 0), Supplied(0), 1.0},
        {"int == 0, 3", Condition(T::Int, Op::Equal, 0), Supplied(3), 0.0},
        {"uint >= 0, 0", Condition(T::UInt, Op::GreaterEqual, 0), Supplied(0), 1.0},
        {"uint == 0, 5", Condition(T::UInt, Op::Equal, 0), Supplied(5), 0.0},
        {"float >= 0, 0", Condition(T::Float, Op::GreaterEqual, 0), Supplied(0), 1.0},
        {"float >= 0, -0.5", Condition(T::Float, Op::GreaterEqual, 0), Supplied(-0.5), 0.0},
        {"float == 0, 2", Condition(T::Float, Op::Equal, 0), Supplied(2), 0.0},
        // The lowest int over -1 does not overflow.
        {"int >= -1, lowest int", Condition(T::Int, Op::GreaterEqual, -1), lowest, 2147483648.0},
    };
    for (const ConditionCase& c : cases)
        EXPECT_NEAR(EvaluateCondition(c.condition, c.value), c.progress, 1e-6) << c.what;
}

TEST(TrophyCondition, ReadFromElements) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<c>
        <a value_type="int" value="10" operator="=&gt;"/>
        <a value_type="text" value="yes" operator="!=" name="n"/>
        <a value_type="uint" value="-3" operator="&lt;="/>
        <a value_type="float" value="0.5" operator="&gt;"/>
        <a value_type="int" value="3"/>
    </c>)"));
    std::vector<TrophyValue> read;
    for (pugi::xml_node node : doc.first_child().children()) {
        // A fresh value for each element keeps the fields of the other types at their defaults,
        // which the last check below relies on.
        TrophyValue v;
        if (v.LoadXml(node)) read.push_back(v);
    }
    ASSERT_EQ(read.size(), 4u);  // the last lacks "operator"
    EXPECT_EQ(read[0].type, T::Int);
    EXPECT_EQ(read[0].op, Op::GreaterEqual);  // "=>" is not an operator: ">="
    EXPECT_EQ(read[0].intValue, 10);
    EXPECT_EQ(read[1].type, T::Bool);  // an unknown type is bool
    EXPECT_TRUE(read[1].boolValue);
    EXPECT_EQ(read[1].name, "n");
    EXPECT_EQ(read[2].op, Op::LessEqual);
    EXPECT_EQ(read[2].uintValue, 0u);  // an unsigned value has no sign
    EXPECT_EQ(read[3].op, Op::Greater);
    EXPECT_FLOAT_EQ(read[3].floatValue, 0.5f);
    EXPECT_EQ(read[3].intValue, 0);  // only the field of the type is set
}

// Keeps a copy of the name for each announcement, so a trophy announced twice would show up as two
// entries.
struct Listener : KEL::gListener {
    std::vector<std::string> earned;
    void OnTrophy(KEL::G_TROPHY* trophy) { earned.push_back(trophy->name); }
};

// Packs the reading rules into four entries: a picture given both as attribute and child, a child
// that is no condition, an entry element not called trophy, an empty bonus, a condition without an
// operator followed by a usable sibling, and a repeated name. The counts checked in the tests
// follow from this text and change with it.
constexpr const char* kTrophies = R"(<?xml version="1.0"?>
<trophies>
    <trophy name="rows" gc_id="gc.rows" desc="rows_desc" bonus="75" image_open="open.png" image_close="closed.png">
        <image_open TEXTURE="bright.png"/>
        <condition name="without_error_in_row_max" value_type="int" value="10" operator=">="/>
        <note/>
    </trophy>
    <any name="double" bonus="">
        <condition value_type="int" value="1" operator=">="/>
        <condition value_type="int" value="2" operator=">="/>
    </any>
    <trophy name="skipped">
        <image_close TEXTURE="x.png"/>
        <condition value_type="int" value="1"/>
        <extra value_type="bool" value="1" operator="=="/>
    </trophy>
    <trophy name="rows" bonus="1"><condition value_type="int" value="1" operator=">="/></trophy>
</trophies>)";

class Trophies : public ShopTest {
protected:
    void SetUp() override {
        ShopTest::SetUp();
        listener.RegisterHandler<&Listener::OnTrophy>(gcEventId::TrophyEarned, &listener);
        bus.AddListener(&listener);
    }
    KCEventBus bus;
    Listener listener;
};

TEST_F(Trophies, FileReadInOrderWithConditionsAndPictures) {
    gfxtest::WriteResource("trophies.xml", kTrophies);
    MountMain();
    KCTrophyManager manager(bus);
    ASSERT_TRUE(manager.Load("trophies.xml"));
    EXPECT_EQ(Record("trophies.xml")->useCount, 0);  // the document's use is released
    ASSERT_EQ(manager.Trophies().size(), 4u);
    const KEL::G_TROPHY& rows = *manager.Trophies()[0];
    EXPECT_EQ(rows.name, "rows");
    EXPECT_EQ(rows.gc_id, "gc.rows");
    EXPECT_EQ(rows.desc, "rows_desc");
    EXPECT_EQ(rows.bonus, 75);
    EXPECT_EQ(rows.imageOpen.textureName, "bright.png");  // the child element comes after the attribute
    EXPECT_EQ(rows.imageClosed.textureName, "closed.png");
    EXPECT_FALSE(rows.achieved);
    ASSERT_EQ(rows.conditions.size(), 1u);
    EXPECT_EQ(rows.conditions[0].name, "without_error_in_row_max");
    EXPECT_EQ(manager.Trophies()[1]->conditions.size(), 2u);
    EXPECT_EQ(manager.Trophies()[1]->bonus, 0);
    const KEL::G_TROPHY& skipped = *manager.Trophies()[2];
    EXPECT_EQ(skipped.imageClosed.textureName, "x.png");
    // The condition element lacks its operator and is dropped; the extra element after it is
    // complete and takes its place.
    ASSERT_EQ(skipped.conditions.size(), 1u);  // a following sibling of another name counts
    EXPECT_EQ(skipped.conditions[0].op, Op::Equal);
    EXPECT_EQ(manager.Find("rows"), manager.Trophies()[0].get());  // the first of a name
    EXPECT_EQ(manager.Find("Rows"), nullptr);
    // Clear empties the list that rows and skipped refer into, so neither may be read after it.
    manager.Clear();
    EXPECT_TRUE(manager.Trophies().empty());
}

// Takes the rows trophy, int >= 10, from not met to earned to already earned. Update answers true
// on the call that earns it and false before and after.
TEST_F(Trophies, EarnedOnceAndAnnouncedOnTheBus) {
    KCTrophyManager manager(bus);
    ASSERT_TRUE(manager.Read(Parse(kTrophies)));
    TrophyValue v = Supplied(7, "without_error_in_row_max");
    EXPECT_FALSE(manager.Update("rows", v));
    // The condition is of type int, so this field alone matters; 25 / 10 gives 2, which is enough.
    v.intValue = 25;
    EXPECT_TRUE(manager.Update("rows", v));
    EXPECT_TRUE(manager.Find("rows")->achieved);
    EXPECT_FALSE(manager.Update("rows", v));  // once per run
    // The value 5 with no name meets both conditions, >= 1 and >= 2, yet a trophy with two
    // conditions is not earned.
    EXPECT_FALSE(manager.Update("double", Supplied(5)));
    EXPECT_FALSE(manager.Update("nobody", Supplied(5)));
    EXPECT_EQ(listener.earned, std::vector<std::string>{"rows"});

    KCTrophyManager silent;  // no bus: nothing announced, nothing answered
    ASSERT_TRUE(silent.Read(Parse(kTrophies)));
    // v still holds 25, which earned the trophy above, so the missing bus is what makes this
    // false.
    EXPECT_FALSE(silent.Update("rows", v));
    EXPECT_EQ(listener.earned.size(), 1u);
}

TEST_F(Trophies, BrokenFilesGiveNoTrophies) {
    gfxtest::WriteResource("other.xml", "<achievements><trophy name=\"a\"/></achievements>");
    gfxtest::WriteResource("cut.xml", "<trophies><trophy name=\"a\"><condition value_type=\"int\"");
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end: three binary bytes and nine characters after them make 12.
    gfxtest::WriteResource("bin.xml", std::string("\0\x01\xff<trophies", 12));
    MountMain();
    KCTrophyManager manager(bus);
    for (const char* name : {"missing.xml", "other.xml", "cut.xml", "bin.xml"}) {
        EXPECT_FALSE(manager.Load(name)) << name;
        EXPECT_TRUE(manager.Trophies().empty()) << name;
    }
}

// Achieved flags belong to the selected player's name, not to the address of a profile object, so
// a profile added after a deletion has to start with none.
TEST_F(Trophies, AchievedFlagsFollowThePlayersIdentity) {
    KCTrophyManager manager(bus);
    ASSERT_TRUE(manager.Read(Parse(kTrophies)));
    const TrophyValue enough = Supplied(10, "without_error_in_row_max");

    // A profile deleted and a new one added in its place: the new profile
    // may be given the same address, but not the deleted one's trophies.
    KCPlayerManager players;
    auto anna = std::make_unique<KCPlayer>();
    anna->name = u"Anna";
    ASSERT_TRUE(players.AddPlayer(std::move(anna)));
    // True means that the identity changed; selecting the name already selected answers false and
    // leaves the flags alone.
    EXPECT_TRUE(manager.SelectPlayer(players.players[0]->name));
    EXPECT_TRUE(manager.Update("rows", enough));
    EXPECT_FALSE(manager.SelectPlayer(u"Anna"));  // the same player keeps them
    EXPECT_TRUE(manager.Find("rows")->achieved);

    // Forgetting the selected player drops both the selection and the achieved flags. Nothing
    // connects players to manager here, so deleting a profile takes two calls, one to each.
    manager.ForgetPlayer(u"Anna");
    ASSERT_TRUE(players.RemovePlayer(u"Anna"));
    EXPECT_FALSE(manager.HasPlayer());
    EXPECT_FALSE(manager.Find("rows")->achieved);
    for (const char16_t* name : {u"Boris", u"Anna"}) {  // another name, then the same name again
        auto next = std::make_unique<KCPlayer>();
        next->name = name;
        ASSERT_TRUE(players.AddPlayer(std::move(next)));
        EXPECT_TRUE(manager.SelectPlayer(name));
        EXPECT_FALSE(manager.Find("rows")->achieved);
    }
    manager.ForgetPlayer(u"Boris");  // not the selected one: nothing changes
    EXPECT_EQ(manager.PlayerIdentity(), u"Anna");
    EXPECT_EQ(listener.earned.size(), 1u);
}

// Installing the services twice must leave the first manager in place, since a replacement would
// lose its loaded trophies and achieved flags.
TEST_F(Trophies, ContextGetsItsManagerOnce) {
    KCGameContext context;
    gcInstallShopServices(context);
    ASSERT_TRUE(context.trophies);
    ASSERT_TRUE(context.leaderboards);
    KCTrophyManager* first = context.trophies.get();
    gcInstallShopServices(context);
    EXPECT_EQ(context.trophies.get(), first);
    EXPECT_EQ(first->EventBus(), &context.eventBus);
}

// The values the game supplies (empty names) and a new profile's starting
// statistics, which must earn nothing.
TEST_F(Trophies, GamesTrophiesFile) {
    const std::string file = GameFile("trophies");
    ASSERT_FALSE(file.empty());
    KCTrophyManager manager(bus);
    ASSERT_TRUE(manager.Load(file));
    for (const char* name :
         {"achievements_txt_training01_name", "achievements_txt_hints01_no_name", "achievements_txt_noerrors01_name",
          "achievements_txt_hints01_name", "achievements_txt_intime01_name", "achievements_txt_lives01_buy_name",
          "achievements_txt_stars01_name", "achievements_txt_stars02_name", "achievements_txt_stars03_name",
          "achievements_txt_currency01_name", "achievements_txt_currency02_name", "achievements_txt_currency03_name",
          "achievements_txt_alltrophies_name"})
        EXPECT_NE(manager.Find(name), nullptr) << name;
    for (const auto& trophy : manager.Trophies()) {
        // A trophy with two conditions is not earned, so each entry of the game's file must have
        // exactly one.
        ASSERT_EQ(trophy->conditions.size(), 1u) << trophy->name;
        const TrophyValue& c = trophy->conditions[0];
        // The game supplies values without a name, and a condition naming something else would
        // stay at 0.
        EXPECT_TRUE(c.name.empty()) << trophy->name;
        EXPECT_EQ(trophy->desc.substr(0, 17), "achievements_txt_") << trophy->name;
        const bool ratio = c.op == Op::GreaterEqual || c.op == Op::Equal;
        if (ratio) {
            // A >= or == condition on 0 is met by a value of 0, as the table shows, so a new
            // profile would earn it at once. Bool conditions pass without a look at their value.
            const bool aboveZero = c.type == T::Bool || (c.type == T::Int && c.intValue > 0) ||
                                   (c.type == T::UInt && c.uintValue > 0) || (c.type == T::Float && c.floatValue > 0.0f);
            EXPECT_TRUE(aboveZero) << trophy->name;
        }
    }
    // A new profile: no tutorial, no pack progress, 5 lives, no stars, no
    // money, the slowest time.
    for (const auto& trophy : manager.Trophies()) {
        // One value carries a start for each type, and the condition picks its own field. This
        // loop has to come before the earning checks, because a trophy already achieved answers
        // false whatever the value.
        TrophyValue start;
        start.intValue = 5;
        // A low time is the good one here, so the zero used for the others would count as the
        // fastest.
        start.floatValue = trophy->name == "achievements_txt_intime01_name" ? 9999.0f : 0.0f;
        EXPECT_FALSE(manager.Update(trophy->name, start)) << trophy->name;
    }
    TrophyValue fast;
    fast.floatValue = 41.0f;
    EXPECT_TRUE(manager.Update("achievements_txt_intime01_name", fast));
    // One more than the 5 lives that did not earn it in the loop above.
    TrophyValue bought;
    bought.intValue = 6;  // the first life step of the shop
    EXPECT_TRUE(manager.Update("achievements_txt_lives01_buy_name", bought));
}

}  // namespace
