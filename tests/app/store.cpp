// The shop catalogue: entries and their nested steps read from the store
// file, the next step a player can buy found from the owned count, endless
// entries, broken files, and the game's own catalogue.
#include <gtest/gtest.h>

#include <string>

#include "game/app/Store.h"
#include "tests/app/shop_support.h"

namespace {

using shoptest::ShopTest;

constexpr const char* kStore = R"(<shop>
    <note name="life" value="99"/>
    <item name="hint" price="50" value="1" endless="y" annotation="hint_desc" image="hint.png" InAppKey="hint_iap"/>
    <item name="life" price="500" value="5">
        <item name="life" price="700" value="6">
            <item name="life" price="900" value="7"/>
        </item>
    </item>
    <other name="box" value="2">
        <item name="gem" value="3" endless="no"/>
    </other>
    <item name="refill" value="-1" endless="Yes"/>
    <item name="plain"/>
</shop>)";

std::string ValueOf(const KCStoreItem* item) { return item ? item->GetString(gcShopKey::kValue) : "none"; }

TEST(StoreCatalogue, EntriesWithTheirKeysAndSteps) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kStore));
    KCStoreCatalogue catalogue;
    LoadStoreItems(catalogue, doc.document_element());
    // Starting at the first "item": the "note" before it is not an entry,
    // "other" after it is.
    ASSERT_EQ(catalogue.size(), 5u);
    const KCStoreItem& hint = *catalogue[0];
    EXPECT_EQ(hint.GetString(gcShopKey::kName), "hint");
    EXPECT_EQ(hint.GetInt(gcShopKey::kPrice), 50);
    EXPECT_EQ(hint.GetString(gcShopKey::kAnnotation), "hint_desc");
    EXPECT_EQ(hint.GetString(gcShopKey::kImage), "hint.png");
    EXPECT_EQ(hint.GetString(gcShopKey::kInApp), "hint_iap");
    EXPECT_TRUE(hint.IsEndless());
    EXPECT_EQ(catalogue[1]->children.size(), 1u);
    EXPECT_EQ(catalogue[1]->children[0]->children.size(), 1u);
    EXPECT_FALSE(catalogue[2]->children[0]->IsEndless());  // "no"
    EXPECT_TRUE(catalogue[3]->IsEndless());                // "Yes"
    const KCStoreItem& plain = *catalogue[4];
    EXPECT_EQ(plain.GetString(gcShopKey::kPrice), "");  // absent: empty text, reading 0
    EXPECT_EQ(plain.GetValue(), 0);
    EXPECT_FALSE(plain.IsEndless());
}

TEST(StoreCatalogue, NextStepFromTheOwnedCount) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(kStore));
    KCStoreCatalogue catalogue;
    LoadStoreItems(catalogue, doc.document_element());
    struct Case {
        const char* name;
        int32_t owned;
        const char* value;  // of the entry found, "none" for none
    } cases[] = {
        {"life", 4, "5"},   {"life", 5, "6"},  {"life", 6, "7"}, {"life", 7, "none"},
        {"hint", 1000, "1"},                      // endless, whatever is owned
        {"refill", 0, "-1"},                      // endless with a negative value
        {"gem", 2, "3"},    {"gem", 3, "none"},  // nested under another name
        {"box", 1, "2"},                          // an entry of another element name
        {"Life", 0, "none"}, {"missing", 0, "none"},
        {"life", -2147483647 - 1, "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueOf(FindStoreItemIn(catalogue, c.name, c.owned)), c.value) << c.name << " owning " << c.owned;
}

class StoreFile : public ShopTest {};

TEST_F(StoreFile, ReadThroughTheResourceManager) {
    gfxtest::WriteResource("store.xml", kStore);
    gfxtest::WriteResource("cut.xml", "<store><item name=\"life\" value=\"5\"><item");
    // Deeper than the reader follows: the steps below the limit are dropped.
    std::string deep = "<store>";
    for (int i = 0; i < 40; ++i) deep += "<item name=\"d\" value=\"" + std::to_string(i + 1) + "\">";
    for (int i = 0; i < 40; ++i) deep += "</item>";
    gfxtest::WriteResource("deep.xml", deep + "</store>");
    MountMain();

    KCDocumentRef doc = AcquireXmlDocument("store.xml");
    ASSERT_TRUE(doc);
    EXPECT_EQ(Record("store.xml")->useCount, 1);
    doc.Reset();
    EXPECT_EQ(Record("store.xml")->useCount, 0);
    EXPECT_FALSE(AcquireXmlDocument("missing.xml"));

    KCStoreCatalogue catalogue;
    ASSERT_TRUE(LoadStoreFile(catalogue, "store.xml"));
    EXPECT_EQ(catalogue.size(), 5u);
    EXPECT_EQ(Record("store.xml")->useCount, 0);
    for (const char* broken : {"cut.xml", "missing.xml"}) {
        KCStoreCatalogue none;
        EXPECT_FALSE(LoadStoreFile(none, broken)) << broken;
        EXPECT_TRUE(none.empty());
    }
    KCStoreCatalogue deepCatalogue;
    ASSERT_TRUE(LoadStoreFile(deepCatalogue, "deep.xml"));
    EXPECT_EQ(ValueOf(FindStoreItemIn(deepCatalogue, "d", 32)), "33");
    EXPECT_EQ(ValueOf(FindStoreItemIn(deepCatalogue, "d", 33)), "none");
}

// The game's catalogue against a new profile (5 lives, 3 errors).
TEST_F(StoreFile, GamesCatalogue) {
    const std::string file = GameFile("store");
    ASSERT_FALSE(file.empty());
    KCStoreCatalogue catalogue;
    ASSERT_TRUE(LoadStoreFile(catalogue, file));
    for (const char* endless : {"refill_hint", "life_refill"}) {
        const KCStoreItem* item = FindStoreItemIn(catalogue, endless, 1000);
        ASSERT_NE(item, nullptr) << endless;
        EXPECT_GT(item->GetInt(gcShopKey::kPrice), 0);
        EXPECT_LT(item->GetValue(), 0);  // changes no count
    }
    int32_t lives = 5;
    std::vector<int32_t> steps;
    while (const KCStoreItem* step = FindStoreItemIn(catalogue, "life", lives)) {
        ASSERT_GT(step->GetValue(), lives);
        lives = step->GetValue();
        steps.push_back(lives);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{6, 7, 8}));
    ASSERT_NE(FindStoreItemIn(catalogue, "error", 3), nullptr);
    EXPECT_EQ(FindStoreItemIn(catalogue, "error", 3)->GetValue(), 4);
    for (const auto& item : catalogue) {
        EXPECT_EQ(item->GetString(gcShopKey::kAnnotation).substr(0, 9), "shop_txt_");
        EXPECT_EQ(item->GetString(gcShopKey::kInApp), "");  // sold for money in this edition
    }
}

}  // namespace
