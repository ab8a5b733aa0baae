// Takes the bytes as a pack description: whatever part of them parses is
// written as the description of a pack folder in the Resources folder
// (beside a fixed level grid and two level files), and the catalogue loads
// it over a fresh resource manager, moves a player's progress in and out,
// wins a level under both opening rules, reads keys through the pack and
// unloads. Odd sizes, widget trees, property lists and "name" entries must
// give a working pack named after its folder, never a crash. The input is
// accepted when the catalogue reads a pack from it; bytes with no element
// are refused before the catalogue sees them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "engine/core/Globals.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/StringTable.h"
#include "game/app/PackCatalogue.h"
#include "game/app/Player.h"
#include "tests/fuzz/RecordingRenderer.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string& Folder() {
    static const std::string folder = [] {
        const std::string root = KCPaths::Instance().resources + "packfz/";
        Write(root + "main/pages.xml",
              "<pages cols='2' rows='1' pos='512 384' slide_rect='0 0 1024 768'>"
              "<level size='50 50'/><level size='50 50'/><level size='50 50'/></pages>");
        Write(root + "01.xml", "<level/>");
        Write(root + "02.xml", "<level/>");
        return root;
    }();
    return folder;
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::RecordingRenderer();
    pugi::xml_document doc;
    doc.load_buffer(data, size);  // a damaged document still hands over what was read
    // A file that is not XML at all is the fatal loading error by design.
    if (!doc.document_element()) return false;
    std::ostringstream text;
    doc.save(text);
    Write(Folder() + "main/pack.xml", text.str());

    g_pResourceManager = new KCResourceManager;
    KCResourceManager::Mount("");
    {
        KCStringTable table;
        KCPackCatalogue catalogue;
        catalogue.Load(&table, "pack.xml");
        KCPack* pack = catalogue.FindPack("packfz", 0);
        if (!pack || pack->Name() != "packfz") std::abort();
        KCPlayer player;
        KCPropertyMap record;
        record.SetString("is_lock", "1");
        player.SetPackRecord("packfz", record);
        catalogue.LoadProgress(&player);
        catalogue.SetCurrentLevel("packfz.02");
        catalogue.RecordWin(3, 10.0f, false);
        catalogue.SetCurrentLevel("packfz.01");
        catalogue.RecordWin(1, 20.0f, true);
        catalogue.SaveProgress(&player);
        catalogue.LoadProgress(nullptr);
        pack->GetProperty("price");
        pack->GetProperty("empty.stars.x");
        pack->GetProgress();
        pack->Send(KEL::kTaskLoadResources);
        pack->Send(KEL::kTaskDraw);
        pack->Send(KEL::kTaskReleaseResources);
        catalogue.Unload();
    }
    delete g_pResourceManager;
    g_pResourceManager = nullptr;
    return true;
}
