// Parses the bytes as an XML document and reads it as the board frame's
// "ambient" file and as the effects file's "bonus_effect" element, over the
// board of the document's own "settings" element when a level may have it (a
// 5 x 5 board otherwise). The frame then lays out, takes the game events of a
// few moves and draws; a coin flies, lands and is cleared, all through a
// renderer on the recording device. Nothing may read or write outside a
// buffer, divide by zero or loop for ever. The input is accepted when the
// frame's parts load, or when it holds a bonus element with its money
// animation (the effects file).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Hooks.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/platform/Render.h"
#include "tests/fuzz/RecordingRenderer.h"
#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/BonusEffect.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/LevelSettings.h"
#include "tests/fuzz/FuzzTarget.h"

namespace {

// A registry whose fonts answer to the names the files use.
const KCFontRegistry& Fonts() {
    static KCFontRegistry* fonts = [] {
        static KCTexture page(64, 32);
        auto* registry = new KCFontRegistry;
        pugi::xml_document bm;
        pugi::xml_node root = bm.append_child("font");
        root.append_child("common").append_attribute("lineHeight") = 10;
        pugi::xml_node ch = root.append_child("chars").append_child("char");
        ch.append_attribute("id") = 48;
        ch.append_attribute("width") = 6;
        ch.append_attribute("height") = 10;
        ch.append_attribute("xadvance") = 6;
        for (const char* name : {"digits", "font_numbers"}) {
            auto font = std::make_unique<KCBitmapFont>();
            if (!font->LoadNode(root, &page, KCFontRegistry::kMaxChars)) std::abort();
            registry->fonts[name] = std::move(font);
        }
        return registry;
    }();
    return *fonts;
}

void UseDefaultBoard(gcLevelSettings& s) {
    s.cellWidth = s.cellHeight = 40;
    s.shiftBlockX = s.shiftBlockY = -4;
    s.columns = s.rows = 5;
    s.cellsPerBlockX = s.cellsPerBlockY = 3;
    s.positionX = 512.0f;
    s.positionY = 384.0f;
    s.Derive();
}

}  // namespace

bool fuzztarget::FuzzOneInput(const uint8_t* data, std::size_t size) {
    KCRender* render = fuzzsupport::RecordingRenderer();
    pugi::xml_document doc;
    doc.load_buffer(data, size);  // a damaged document still hands over what was read
    const pugi::xml_node root = doc.document_element();
    g_EngineHooks.frameStep.store(0.1f);

    gcLevelSettings settings;
    // The document's board, when it is one a level may have: the reading
    // refuses sizes outside the level's rule, as the level in play does.
    if (!settings.Load(root.child("settings"))) UseDefaultBoard(settings);

    KCEventBus bus;
    bool accepted = false;
    render->BeginFrame();
    {
        gcGameplayAmbient ambient(&settings, &bus);
        const bool loaded = ambient.Load(root, &Fonts());
        ambient.LoadResources();
        ambient.ErrorPanel().limit = 3;
        gcElement cells[3] = {{GEElement::Square, 0, 0}, {GEElement::Cross, 0, 1}, {GEElement::Square, 1, 1}};
        for (gcElement& cell : cells) {
            cell.Place(400.0f + 40.0f * static_cast<float>(cell.column), 300.0f, 40, 40);
            bus.PostCellTool(gcEventId::SelectionEndEntered, &cell, GEElement::Square);
            bus.PostCell(gcEventId::CellOpenedWrong, &cell);
        }
        for (int i = 0; i < 12; ++i) {
            ambient.Update();
            ambient.Render();
            ambient.RenderOverBoard();
        }
        const std::vector<gcElement*> undone = {&cells[0], &cells[2]};
        bus.PostCells(gcEventId::OpenUndone, &undone);
        ambient.OnCommand({"errors", "is_visible", root.attribute("visible").as_string()});
        ambient.MoneyCounter().value = -2147483647 - 1;
        ambient.Render();
        ambient.RenderOverBoard();
        ambient.ResetLevel();
        ambient.ReleaseResources();
        if (loaded && !ambient.MoneyCounter().loaded) std::abort();

        // The bonus: its element, or the document's root as one.
        const pugi::xml_node bonusNode = root.child("bonus_effect") ? root.child("bonus_effect") : root;
        KEL::G_ANIMATION money;
        const bool moneyLoaded = money.LoadXml(root.child("animations").first_child());
        accepted = loaded || (root.child("bonus_effect") && moneyLoaded);
        GG_EFFECT_BONUS::Shared() = GG_EFFECT_BONUS::Settings{};
        gcBonusFlights flights(&ambient.MoneyCounter());
        flights.LoadPrototype(bonusNode, &money, &Fonts(), nullptr);
        // Far flights at a crawl end with the clear below.
        flights.Launch(cells[0], 25);
        flights.Launch(0.0f, 0.0f, -7);
        for (int i = 0; i < 40; ++i) {
            flights.Update();
            flights.Render();
        }
        flights.ReleaseResources();
        flights.LoadResources();
        flights.Clear();
        flights.Update();
        flights.Render();
    }
    render->EndFrame();
    g_EngineHooks.frameStep.store(0.0f);
    return accepted;
}
