// What the player reads against what the rules do, over the shipped data:
// each trophy's description names the counter the game supplies to that
// trophy, the number its condition asks for and which levels count; the
// help and the README say what a win pays per cell; the shop's "+1" steps
// are steps of one above the player template, and a buy that gives the
// lost lives back says so; and no text promises a way of opening packs or
// spending lives that the shipped edition does not have. The window's
// first name is the shipped product and title.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "game/app/Application.h"
#include "game/app/TextKeys.h"

namespace {

const std::string kRes = std::string(VANTOR_SOURCE_DIR) + "/Resources/";
const std::string kOther = kRes + "data/share/main/other/";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every number written in digits in a text.
std::vector<long> Numbers(const std::string& text) {
    std::vector<long> out;
    static const std::regex digits("[0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), digits); it != std::sregex_iterator(); ++it)
        out.push_back(std::stol(it->str()));
    return out;
}

class TextsMatchRules : public ::testing::Test {
protected:
    void SetUp() override {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((kRes + "data/en/strings.xml").c_str()));
        for (pugi::xpath_node row : doc.select_nodes("//*[local-name()='Row']")) {
            std::vector<std::string> cells;
            for (pugi::xml_node cell : row.node().children()) cells.push_back(cell.first_child().text().as_string());
            if (cells.size() >= 2) strings[cells[0]] = cells[1];
        }
        ASSERT_GT(strings.size(), 100u);

        pugi::xml_document player;
        ASSERT_TRUE(player.load_file((kOther + "player.xml").c_str()));
        for (pugi::xml_node item : player.document_element().child("playeritems").children("item"))
            templateItems[item.attribute("name").as_string()] = item.attribute("count").as_int();

        // The edition the game starts: the records are read into one map up
        // to the one whose type the game settings name.
        pugi::xml_document game, editions;
        ASSERT_TRUE(game.load_file((kRes + "game.xml").c_str()));
        ASSERT_TRUE(editions.load_file((kOther + "editions.xml").c_str()));
        std::string type;
        for (pugi::xml_node p : game.document_element().children("param"))
            if (std::string(p.attribute("key").as_string()) == "edition") type = p.attribute("value").as_string();
        for (pugi::xml_node e : editions.document_element().children("edition")) {
            for (pugi::xml_node p : e.children("param")) edition[p.attribute("key").as_string()] = p.attribute("value").as_string();
            if (edition["type"] == type) break;
        }
        ASSERT_EQ(edition["type"], type);
    }

    std::string Text(const std::string& key) const {
        auto it = strings.find(key);
        return it == strings.end() ? std::string() : it->second;
    }

    std::map<std::string, std::string> strings;
    std::map<std::string, int> templateItems;
    std::map<std::string, std::string> edition;
};

// What the game supplies to each trophy (game/app/GamePlayers.cpp) and so
// what its description must say: the words naming that counter, and
// whether the condition's number is written in the text.
enum class Shown { Value, None };
// The levels whose wins feed the counter: the regular packs' only (a
// tutorial win counts for no streak, no best time and no star total:
// tests/gameplay/scoring_games.cpp, tests/app/pack_catalogue.cpp), or any.
enum class Levels { Packs, Any };
struct TrophyRule {
    const char* trophy;
    std::vector<std::string> words;  // each must appear, in any case
    Shown number;
    const char* op;  // the operator the counter needs
    Levels levels = Levels::Any;
};

TEST_F(TextsMatchRules, EachTrophyDescriptionNamesItsCounterAndNumber) {
    const std::vector<TrophyRule> rules = {
        {gcTrophyName::Training, {"tutorial"}, Shown::None, ">="},
        // Streaks: a loss or a level with a hint (an error) starts them again.
        {gcTrophyName::NoHintStreak, {"in a row", "no hint"}, Shown::Value, ">=", Levels::Packs},
        {gcTrophyName::NoErrorStreak, {"in a row", "no error"}, Shown::Value, ">=", Levels::Packs},
        {gcTrophyName::FirstHint, {"first hint"}, Shown::None, ">="},
        // The shortest winning time, at most the condition's seconds.
        {gcTrophyName::InTime, {"seconds or less"}, Shown::Value, "<=", Levels::Packs},
        // The player's item count "life": the shop's first extra life.
        {gcTrophyName::LivesBought, {"extra life"}, Shown::None, ">="},
        // Levels of the normal packs won with three stars, not stars.
        {gcTrophyName::Stars1, {"three stars on", "levels"}, Shown::Value, ">=", Levels::Packs},
        {gcTrophyName::Stars2, {"three stars on", "levels"}, Shown::Value, ">=", Levels::Packs},
        {gcTrophyName::Stars3, {"three stars on", "levels"}, Shown::Value, ">=", Levels::Packs},
        // The most money held at one time: spending does not lower it.
        {gcTrophyName::Money1, {"coins at once"}, Shown::Value, ">="},
        {gcTrophyName::Money2, {"coins at once"}, Shown::Value, ">="},
        {gcTrophyName::Money3, {"coins at once"}, Shown::Value, ">="},
        {gcTrophyName::AllTrophies, {"every other trophy"}, Shown::None, ">="},
    };
    std::map<std::string, const TrophyRule*> byName;
    for (const TrophyRule& r : rules) byName[r.trophy] = &r;
    ASSERT_EQ(byName.size(), std::size(gcTrophyName::All)) << "every trophy the game supplies has its row here";

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((kOther + "trophies.xml").c_str()));
    int checked = 0;
    for (pugi::xml_node t : doc.document_element().children()) {
        const std::string name = t.attribute("name").as_string();
        const std::string desc = Text(t.attribute("desc").as_string());
        const pugi::xml_node c = t.child("condition");
        SCOPED_TRACE(name + ": \"" + desc + "\"");
        ASSERT_FALSE(desc.empty()) << "no text for its description";
        const std::string lower = Lower(desc);
        const std::string op = c.attribute("operator").as_string();
        const double value = c.attribute("value").as_double();

        // A pack's trophy is its progress: every level of that one pack won.
        const std::string prefix = "achievements_txt_", suffix = "_name";
        const std::string pack = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (!byName.count(name)) {
            const std::string title = Text("pack_" + pack);
            ASSERT_FALSE(title.empty()) << "neither a trophy the game supplies nor a pack's trophy";
            EXPECT_NE(desc.find(title), std::string::npos) << "names its pack, \"" << title << "\"";
            EXPECT_EQ(std::string(c.attribute("value_type").as_string()), "float");
            EXPECT_EQ(value, 1.0);
            EXPECT_TRUE(Numbers(desc).empty());
            ++checked;
            continue;
        }
        const TrophyRule& rule = *byName[name];
        for (const std::string& w : rule.words)
            EXPECT_NE(lower.find(w), std::string::npos) << "says \"" << w << "\"";
        // Which levels count: "pack" for the regular packs' only; a trophy
        // any level feeds names no kind of level.
        static const std::regex packWord(R"(\bpacks?\b)");
        EXPECT_EQ(std::regex_search(lower, packWord), rule.levels == Levels::Packs)
            << (rule.levels == Levels::Packs ? "says that only pack levels count" : "names no kind of level");
        EXPECT_EQ(op, rule.op);
        const std::vector<long> numbers = Numbers(desc);
        if (rule.number == Shown::Value) {
            EXPECT_EQ(numbers, std::vector<long>{static_cast<long>(value)}) << "names the condition's " << value;
        } else {
            EXPECT_TRUE(numbers.empty()) << "names no number";
        }
        if (name == gcTrophyName::FirstHint) {
            EXPECT_EQ(value, 1.0);
        }
        if (name == gcTrophyName::LivesBought) {
            EXPECT_EQ(value, templateItems["life"] + 1) << "one life above the template";
        }
        ++checked;
    }
    EXPECT_GE(checked, static_cast<int>(rules.size()));
}

// The shop says +1 life and +1 error: each step of those items is one
// above the one before, the first one above the player template.
TEST_F(TextsMatchRules, ShopStepsAreOneMoreThanTheTemplate) {
    pugi::xml_document store;
    ASSERT_TRUE(store.load_file((kOther + "store.xml").c_str()));
    struct Case {
        const char* item;
        const char* annotationWords;
    };
    for (const Case& c : {Case{"life", "+1 life"}, Case{"error", "+1 error"}}) {
        SCOPED_TRACE(c.item);
        int expected = templateItems[c.item] + 1, steps = 0;
        pugi::xml_node parent = store.document_element();
        for (pugi::xml_node item = parent.find_child_by_attribute("item", "name", c.item); item;
             item = item.find_child_by_attribute("item", "name", c.item)) {
            EXPECT_EQ(item.attribute("value").as_int(), expected++);
            EXPECT_NE(Lower(Text(item.attribute("annotation").as_string())).find(c.annotationWords), std::string::npos);
            ++steps;
        }
        EXPECT_GE(steps, 1);
    }
}

// A buy that gives every lost life back (game/app/GamePurchase.cpp: the
// refill, and each extra life) says so, besides what else it gives.
TEST_F(TextsMatchRules, ShopTextsSayEveryLifeABuyGivesBack) {
    pugi::xml_document store;
    ASSERT_TRUE(store.load_file((kOther + "store.xml").c_str()));
    const struct {
        const char* item;
        std::vector<std::string> words;
    } cases[] = {
        {"life_refill", {"all lives back"}},
        {"life", {"+1 life", "all lives back"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        int entries = 0;
        for (pugi::xpath_node n : store.select_nodes("//item")) {
            if (std::string(n.node().attribute("name").as_string()) != c.item) continue;
            const std::string text = Lower(Text(n.node().attribute("annotation").as_string()));
            for (const std::string& w : c.words) EXPECT_NE(text.find(w), std::string::npos) << text << " says " << w;
            ++entries;
        }
        EXPECT_GE(entries, 1);
    }
}

// What a win pays, said by the help and the README, is what the level
// settings pay: a coin per filled cell, and for a bonus cell that coin and
// the bonus.
TEST_F(TextsMatchRules, TheCoinsAWinPaysAreTheLevelSettings) {
    pugi::xml_document settings;
    ASSERT_TRUE(settings.load_file((kRes + "data/share/level/level_settings.xml").c_str()));
    const int one = settings.child("settings").attribute("sunime_one").as_int();
    const int bonus = settings.child("settings").attribute("sunime_bonus").as_int();
    ASSERT_EQ(one, 1) << "the texts say \"a coin\"";
    const std::string help = Lower(Text("help_txt_gameplay_2d"));
    EXPECT_NE(help.find("a coin per filled cell"), std::string::npos) << help;
    EXPECT_NE(help.find(std::to_string(one + bonus) + " per bonus cell"), std::string::npos) << help;
    EXPECT_EQ(Numbers(help), std::vector<long>{one + bonus}) << help;

    std::ifstream in(std::string(VANTOR_SOURCE_DIR) + "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    readme = std::regex_replace(Lower(readme), std::regex(R"(\s+)"), " ");
    static const char* const kWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight",
                                         "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"};
    ASSERT_LT(static_cast<std::size_t>(one + bonus), std::size(kWords));
    const std::string said = std::string("a coin for each filled cell opened, ") + kWords[one + bonus] +
                             " for a bonus cell (its coin and " + kWords[bonus] + " more)";
    EXPECT_NE(readme.find(said), std::string::npos) << "the README says \"" << said << "\"";
}

// The name the window has from its creation, before any data is read, and
// its class, which a desktop file names: the shipped product's name, and
// the English title that replaces it once loading ends reads the same.
TEST_F(TextsMatchRules, TheWindowsFirstNameIsTheShippedProductAndTitle) {
    EXPECT_EQ(Text(gcTextKey::WindowTitle), gcApplication::kGameName);
    pugi::xml_document game;
    ASSERT_TRUE(game.load_file((kRes + "game.xml").c_str()));
    std::string product;
    for (pugi::xml_node p : game.document_element().children("param"))
        if (std::string(p.attribute("key").as_string()) == "product") product = p.attribute("value").as_string();
    EXPECT_EQ(product, gcApplication::kGameName);
}

// No text of the string table says what the shipped edition does not do.
TEST_F(TextsMatchRules, NoTextPromisesARuleTheEditionLacks) {
    struct Claim {
        const char* what;
        std::regex pattern;
        bool holds;
    };
    const bool starRule = edition["pack_logic_stars"] != "0" && !edition["pack_logic_stars"].empty();
    const bool lives = edition["heart"] != "0";
    const std::vector<Claim> claims = {
        {"stars open packs", std::regex(R"(\bstars?\b.*\b(open|unlock)|\b(open|unlock)\w*\b.*\bstars?\b)"), starRule},
        // Starting a level spends nothing: a loss, a leave or a restart does.
        {"starting a level costs a life", std::regex(R"(\bstart\w*\b.*\b(life|lives)\b)"), false},
        {"time earns stars or coins", std::regex(R"(\b(quick\w*|fast\w*|time)\b.*\b(stars?|coins?)\b)"), false},
        {"lives are spent", std::regex(R"(\bcosts? (a|one) life\b)"), lives},
    };
    int texts = 0;
    for (const auto& [key, text] : strings) {
        const std::string lower = Lower(text);
        ++texts;
        for (const Claim& c : claims) {
            if (c.holds) continue;
            EXPECT_FALSE(std::regex_search(lower, c.pattern)) << key << " \"" << text << "\" says " << c.what;
        }
    }
    EXPECT_GT(texts, 100);
}

}  // namespace
