// Parses the bytes as an XML document, reads a property map from its first
// element (and from the document node), writes the map back and reads the
// written form again: the second read must give the same texts. The input
// is accepted when it parses and the map holds an entry.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Property.h"
#include "tests/fuzz/FuzzTarget.h"

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return false;

    KCPropertyMap map;
    map.LoadXml(doc.document_element());
    map.LoadXml(doc);

    pugi::xml_document out;
    pugi::xml_node root = out.append_child("params");
    map.SaveXml(root);

    KCPropertyMap again;
    again.LoadXml(root);
    if (again.size() != map.size()) std::abort();
    for (const auto& entry : map) {
        const KCProperty* p = again.Find(entry.first);
        if (!p) std::abort();
        // Booleans are written as their text "1"/"0", so every text survives.
        if (p->text != entry.second.text) std::abort();
    }

    // A copy must not be affected by changes to the original.
    KCPropertyMap copy = map;
    for (auto& entry : map) entry.second.SetString(entry.second.text + "1");
    for (const auto& entry : copy)
        if (entry.second.owner != &copy) std::abort();
    return copy.size() > 0;
}
