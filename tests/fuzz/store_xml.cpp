// Reads the bytes as the shop catalogue, and as the in-app, advertising and
// leaderboards files, which share their readers' shape. Every look-up
// answers an entry of the asked name that is endless or above the owned
// count; the in-app test provider prices every item; the advertising
// registry stays empty; a leaderboard name keeps its first identifier. The
// input is accepted when it parses: these readers take any element, and a
// file of no entries is a whole file of its kind (the shipped advertising
// and in-app files hold none).
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include <pugixml.hpp>

#include "game/app/Advertising.h"
#include "game/app/InApp.h"
#include "game/app/Leaderboards.h"
#include "game/app/Store.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

void CollectNames(const KCStoreItem& item, std::set<std::string>& names, int depth) {
    if (depth > KCStoreItem::kMaxDepth) std::abort();
    names.insert(item.GetString(gcShopKey::kName));
    for (const auto& child : item.children) CollectNames(*child, names, depth + 1);
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return false;

    KCStoreCatalogue catalogue;
    LoadStoreItems(catalogue, doc.document_element());
    std::set<std::string> names;
    for (const auto& item : catalogue) CollectNames(*item, names, 0);
    names.insert("missing");
    for (const std::string& name : names)
        for (int32_t owned : {INT32_MIN, -1, 0, 5, INT32_MAX}) {
            const KCStoreItem* found = FindStoreItemIn(catalogue, name, owned);
            if (found && (found->GetString(gcShopKey::kName) != name || !(found->IsEndless() || found->GetValue() > owned)))
                std::abort();
        }

    KCIgpStore store;
    store.Load(doc.document_element(), std::string(), nullptr);
    for (const KCIgpItem& item : store.items) {
        if (!item.available || item.shownPrice != "TEST" || item.price != 0.0) std::abort();
        if (store.FindByProductId(item.productId) == nullptr) std::abort();
    }

    KCAdRegistry registry;
    registry.Load(doc.child("ad"));
    registry.Load(doc.document_element().child("ad"));
    if (registry.Size() != 0) std::abort();

    KCLeaderboards boards;
    boards.Read(doc);
    for (pugi::xml_node node : doc.document_element().children()) {
        const pugi::xml_attribute name = node.attribute("name");
        if (name && node.attribute("leaderboard_id")) {
            if (boards.GetId(name.as_string()) != node.attribute("leaderboard_id").as_string()) std::abort();
            break;  // the first entry of a name is what Read keeps
        }
    }
    return true;
}
