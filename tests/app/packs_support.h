#pragma once
// Pack folders written into the test's own Resources folder: a description,
// a level grid of a number of elements and level files by name, with a
// resource manager over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Globals.h"
#include "engine/resources/ResourceManager.h"
#include "game/app/PackCatalogue.h"
#include "tests/graphics/GraphicsTestSupport.h"

namespace packtest {

struct PackSpec {
    std::string folder;
    int gridElements = 3;
    std::vector<std::string> files{"01.xml", "02.xml", "03.xml"};
    std::string properties;  // extra <param> elements of the description
};

inline void WritePack(const PackSpec& spec) {
    gfxtest::WriteResource(spec.folder + "/main/pack.xml",
                           "<?xml version=\"1.0\"?>\n<pack size=\"240 180\"><property>" + spec.properties +
                               "</property></pack>\n");
    std::string grid = "<pages cols=\"3\" rows=\"2\" pos=\"512 384\">";
    for (int i = 0; i < spec.gridElements; ++i)
        grid += "<level size=\"100 100\"><property><param key=\"stars\" value=\"3\"/>"
                "<param key=\"is_open\" value=\"true\"/><param key=\"tile\" value=\"t" +
                std::to_string(i) + "\"/></property></level>";
    gfxtest::WriteResource(spec.folder + "/main/pages.xml", grid + "</pages>");
    for (const std::string& f : spec.files) gfxtest::WriteResource(spec.folder + "/" + f, "<level/>");
}

class PackTest : public gfxtest::GraphicsTest {
protected:
    static void SetStars(KCPack& pack, std::size_t level, uint32_t stars) {
        pack.LevelAt(level)->properties.SetUInt(gcKeys::kStars, stars);
    }
};

}  // namespace packtest
