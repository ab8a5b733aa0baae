/*
 * Turns a store XML file into a tree of shop entries and searches it. Each entry's constructor
 * builds its nested entries itself, so one call per top entry reads a whole subtree. The lookups
 * walk that tree depth first, pass over null top entries and change nothing; an entry they return
 * still belongs to the catalogue.
 */
#include "game/app/Store.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/resources/ResourceManager.h"

KCDocumentRef AcquireXmlDocument(const std::string& resourceName) { return ResourceDocument(resourceName); }

namespace {

// Calls add for the first "item" child of parent and every element after it.
template <typename Add>
void ForEachEntry(const pugi::xml_node& parent, Add add) {
    // Only the start is picked by name: elements before the first "item" are passed over, later
    // siblings count whatever they are called.
    for (pugi::xml_node node = parent.child("item"); node; node = node.next_sibling())
        if (node.type() == pugi::node_element) add(node);
}

}  // namespace

KCStoreItem::KCStoreItem(const pugi::xml_node& element, int depth) {
    SetString(gcShopKey::kName, element.attribute("name").as_string());
    SetString(gcShopKey::kPrice, element.attribute("price").as_string());
    SetString(gcShopKey::kAnnotation, element.attribute("annotation").as_string());
    SetString(gcShopKey::kImage, element.attribute("image").as_string());
    SetString(gcShopKey::kInApp, element.attribute("InAppKey").as_string());
    SetString(gcShopKey::kValue, element.attribute("value").as_string());
    SetBool(gcShopKey::kEndless, IsTrueText(element.attribute("endless").as_string()));
    // Top entries have depth 0, so an entry at depth 32 is still stored, but without its children.
    if (depth >= kMaxDepth) {
        if (element.child("item"))
            ErrorLine("store: entries nested deeper than %d levels under \"%s\" are not read", kMaxDepth,
                      EscapedForLine(GetString(gcShopKey::kName)).c_str());
        return;
    }
    ForEachEntry(element, [&](const pugi::xml_node& node) {
        children.push_back(std::make_unique<KCStoreItem>(node, depth + 1));
    });
}

void LoadStoreItems(KCStoreCatalogue& catalogue, const pugi::xml_node& root) {
    ForEachEntry(root, [&](const pugi::xml_node& node) { catalogue.push_back(KCMakeService<KCStoreItem>(node)); });
}

// Entries are appended, so a second load adds to the first; a failed one leaves the catalogue as
// it was.
bool LoadStoreFile(KCStoreCatalogue& catalogue, const std::string& fileName) {
    KCDocumentRef document = AcquireXmlDocument(fileName);
    if (!document) {
        ErrorLine("store: \"%s\" is missing or is not XML", EscapedForLine(fileName).c_str());
        return false;
    }
    LoadStoreItems(catalogue, document->document_element());
    return true;
}

namespace {

// An entry that fails the test is still searched, as the next step is nested in it: with values 1,
// 2, 3 nested in turn and 1 owned, 1 > 1 fails and the entry of value 2 is returned.
KCStoreItem* FindIn(KCStoreItem& item, const std::string& name, int32_t owned) {
    if (item.GetString(gcShopKey::kName) == name && (item.IsEndless() || item.GetValue() > owned)) return &item;
    for (const auto& child : item.children)
        if (KCStoreItem* found = FindIn(*child, name, owned)) return found;
    return nullptr;
}

}  // namespace

KCStoreItem* FindStoreItemIn(const KCStoreCatalogue& catalogue, const std::string& name, int32_t owned) {
    for (const auto& item : catalogue)
        if (item)
            if (KCStoreItem* found = FindIn(*item, name, owned)) return found;
    return nullptr;
}

namespace {

void AddLargest(const KCStoreItem& item, std::map<std::string, int32_t>& largest) {
    if (item.GetValue() >= 0) {
        const auto [it, added] = largest.try_emplace(item.GetString(gcShopKey::kName), item.GetValue());
        // A name seen before only ever rises: values 5, 3, 8 leave 5, 5, then 8.
        if (!added) it->second = std::max(it->second, item.GetValue());
    }
    // Outside the test above, so entries nested in a negative one still count.
    for (const auto& child : item.children) AddLargest(*child, largest);
}

}  // namespace

std::map<std::string, int32_t> LargestValuesSold(const KCStoreCatalogue& catalogue) {
    std::map<std::string, int32_t> largest;
    for (const auto& item : catalogue)
        if (item) AddLargest(*item, largest);
    return largest;
}
