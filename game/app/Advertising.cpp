/*
 * Turns the children of an advertising element into providers: each becomes a property map, its
 * name is parsed to an id, and that id keys the map Find searches.
 */
#include "game/app/Advertising.h"

#include <utility>

int32_t ParseAdProviderId(const std::string& name) {
    static const std::pair<const char*, int32_t> kNames[] = {
        {"iad", kAdIAd},           {"iad_fs", kAdIAdFullscreen}, {"admob", kAdAdMob},       {"chartboost", kAdChartboost},
        {"adbuddiz", kAdAdBuddiz}, {"adcolony", kAdAdColony},    {"gamehouse", kAdGameHouse}, {"flurry", kAdFlurry},
        {"sponsorpay", kAdSponsorPay}, {"tapjoy", kAdTapjoy},
    };
    for (const auto& [text, id] : kNames)
        if (name == text) return id;
    return kAdUnknown;
}

KCAdRegistry& KCAdRegistry::Instance() {
    static KCAdRegistry registry;
    return registry;
}

void KCAdRegistry::Load(const pugi::xml_node& ad) {
    for (pugi::xml_node node = ad.first_child(); node; node = node.next_sibling()) {
        // Comments and stray text are sibling nodes too and define no provider.
        if (node.type() != pugi::node_element) continue;
        KCPropertyMap definition;
        definition.LoadXml(node);
        AddProvider(definition);
    }
}

void KCAdRegistry::AddProvider(const KCPropertyMap& definition) {
    const int32_t id = ParseAdProviderId(definition.GetString("name"));
    // The first provider kept for an id wins; a failed Init leaves the id free for a later
    // definition.
    if (m_providers.count(id)) return;
    // An unlisted name parses to 11, above kAdTapjoy (9), and stops here.
    if (id < kAdIAd || id > kAdTapjoy) return;
    auto provider = std::make_unique<KCAdWrapperTest>(this);
    if (provider->Init(definition)) m_providers[id] = std::move(provider);
}

// The registry keeps ownership: the pointer dies when its entry is replaced, erased or cleared.
KIAdWrapper* KCAdRegistry::Find(int32_t providerId) const {
    const auto it = m_providers.find(providerId);
    return it == m_providers.end() ? nullptr : it->second.get();
}

// A null provider removes the entry, so Find never meets a stored null.
void KCAdRegistry::RegisterForTest(int32_t providerId, std::unique_ptr<KIAdWrapper> provider) {
    if (provider)
        m_providers[providerId] = std::move(provider);
    else
        m_providers.erase(providerId);
}
