#pragma once
// The shop catalogue: what the player can buy in the in-game shop, read from
// the edition's store file. An entry with a "value" stands for owning that
// many of the named item; its nested entries of the same name are the next
// steps (larger values), so the catalogue answers the step a player can buy
// next from the count the player owns.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/resources/ResourceRef.h"
#include "engine/engine/GameContext.h"
#include "engine/core/Property.h"

// The keys of a shop entry (the attribute each is read from in brackets when
// it differs).
namespace gcShopKey {
inline constexpr const char* kName = "name";
inline constexpr const char* kPrice = "price";
inline constexpr const char* kAnnotation = "annotation";
inline constexpr const char* kImage = "image";
inline constexpr const char* kInApp = "inapp";  // ("InAppKey")
inline constexpr const char* kValue = "value";
inline constexpr const char* kEndless = "endless";
}  // namespace gcShopKey

class KCStoreItem : public KCPropertyMap {
public:
    // Entries nested deeper than this are not read (reported): the file is
    // data, and its nesting must not run the reader out of stack.
    static constexpr int kMaxDepth = 32;

    std::vector<std::unique_ptr<KCStoreItem>> children;  // file order

    KCStoreItem() = default;
    // One entry and, to kMaxDepth levels, its nested entries.
    explicit KCStoreItem(const pugi::xml_node& element, int depth = 0);
    KCStoreItem(const KCStoreItem&) = delete;
    KCStoreItem& operator=(const KCStoreItem&) = delete;
    ~KCStoreItem() override = default;

    // The "value" as int.
    int32_t GetValue() const { return GetInt(gcShopKey::kValue); }
    bool IsEndless() const { return GetBool(gcShopKey::kEndless); }
};

using KCStoreCatalogue = std::vector<KCServicePtr<KCStoreItem>>;

// The resource's XML document with one use counted while the holder lives,
// or empty when there is no such resource or it is not XML.
KCDocumentRef AcquireXmlDocument(const std::string& resourceName);

// Appends one entry per child of root, starting at its first "item" child.
void LoadStoreItems(KCStoreCatalogue& catalogue, const pugi::xml_node& root);
// Reads the store file (a resource name) into the catalogue; false, with a
// message on standard error, when it is missing or not XML.
bool LoadStoreFile(KCStoreCatalogue& catalogue, const std::string& fileName);

// The largest "value" the catalogue sells of each item name, nested entries
// included; entries whose value is negative change no count and are left
// out.
std::map<std::string, int32_t> LargestValuesSold(const KCStoreCatalogue& catalogue);

// Depth first in catalogue order: the first entry of exactly that name that
// is endless or whose value is above the owned count; null when none is.
KCStoreItem* FindStoreItemIn(const KCStoreCatalogue& catalogue, const std::string& name, int32_t owned);
