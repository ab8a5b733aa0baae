/*
 * Fills a map from name to identifier out of an XML document and answers lookups from it, so GetId
 * finds nothing until Load or Read has run.
 */
#include "game/app/Leaderboards.h"

#include "engine/runtime/FatalError.h"
#include "game/app/Store.h"

bool KCLeaderboards::Load(const std::string& fileName) {
    // The identifiers are copied out, so the document need not stay loaded.
    KCDocumentRef document = AcquireXmlDocument(fileName);
    if (!document) FatalLoadError(fileName);
    Read(*document);
    return true;
}

void KCLeaderboards::Read(const pugi::xml_document& document) {
    for (pugi::xml_node node : document.document_element().children()) {
        const pugi::xml_attribute name = node.attribute("name");
        const pugi::xml_attribute id = node.attribute("leaderboard_id");
        // An attribute that is present but empty passes too; GetId then answers the empty text,
        // just as for an unknown name.
        if (name && id) m_ids.emplace(name.as_string(), id.as_string());
    }
}

std::string KCLeaderboards::GetId(const std::string& name) const {
    const auto it = m_ids.find(name);
    return it == m_ids.end() ? std::string() : it->second;
}
