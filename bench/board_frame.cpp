// One frame of the board frame of a 15 x 15 level with the game's own
// "ambient" file and pictures: update and draw of the blocks, strips, ticks,
// highlight, border, error panel with three marks, money counter, and three
// coins in flight with their trails, on the recording device. The counter
// "draws" is the device draws per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Globals.h"
#include "engine/core/Hooks.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "engine/resources/Paths.h"
#include "engine/resources/ResourceManager.h"
#include "game/gameplay/BoardFrame.h"
#include "game/gameplay/BonusEffect.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/LevelSettings.h"

namespace {

const char* kBonus =
    "<bonus_effect speed='400' deflection='-200' endpos='900 96'>"
    "<font fntName='font_numbers' fntColor='ffffffff' fntHotSpot='HS_MID'/>"
    "<motion time='0.6' start='900 130' endoffset='0 -30'/>"
    "<text value='+%d'/>"
    "<particles_follow texture='bonus_spark.png' frequency='60' area='8'><lifetime>0.4</lifetime></particles_follow>"
    "</bonus_effect>";
const char* kMoney = "<money TEXTURE='bonus_coin.png'><ANIMATION grid='8 1' frames='8' fps='16' loop='1'/></money>";

// Builds the whole scene once in the constructor and then plays it frame by frame through Frame().
// Render owns the device, and the raw pointer is kept only to read its draw count. If the working
// folder can't be changed, the constructor returns early with render, ambient and flights still
// null, so a user must test render before touching the rest.
struct FrameScene {
    std::unique_ptr<KCRender> render;
    KCRecordingDevice* device = nullptr;
    KCEventBus bus;
    gcLevelSettings settings;
    KCFontRegistry fonts;
    std::unique_ptr<gcGameplayAmbient> ambient;
    std::unique_ptr<gcBonusFlights> flights;
    KEL::G_ANIMATION money;
    // The first three cells serve as the wrongly opened ones and as launch points for the coins.
    // The fourth is used only for the selection event.
    gcElement cells[4] = {{GEElement::Square, 3, 2}, {GEElement::Square, 7, 9}, {GEElement::Square, 12, 4},
                          {GEElement::Cross, 5, 5}};

    FrameScene() {
        // The game's data folder is the source tree's.
        if (chdir(VANTOR_SOURCE_DIR) != 0) return;
        KCPaths::Instance();
        render = std::make_unique<KCRender>();
        auto dev = std::make_unique<KCRecordingDevice>(false);
        // The pointer is taken before the move, since dev is empty afterwards.
        device = dev.get();
        render->UseDevice(std::move(dev));
        render->Init(nullptr, 0.1f, 0.0f);
        g_pResourceManager = new KCResourceManager;
        g_pResourceManager->MountMain();
        g_pResourceManager->MountRepository("data/share/frame");
        g_pResourceManager->MountRepository("data/share/font");
        fonts.Load("fonts.xml");

        settings.cellWidth = settings.cellHeight = 30;
        settings.columns = settings.rows = 15;
        settings.cellsPerBlockX = settings.cellsPerBlockY = 5;
        settings.shiftBlockX = settings.shiftBlockY = -3;
        settings.positionX = 512.0f;
        settings.positionY = 400.0f;
        settings.block.SetTextureName("frame_ear.png");
        settings.Derive();

        ambient = std::make_unique<gcGameplayAmbient>(&settings, &bus);
        pugi::xml_document doc;
        // The resource manager works from inside the Resources folder.
        doc.load_file(VANTOR_SOURCE_DIR "/Resources/data/share/frame/ambient.xml");
        ambient->Load(doc.document_element(), &fonts);
        ambient->LoadResources();
        // The limit is set above the three errors posted below.
        ambient->ErrorPanel().limit = 6;
        for (int i = 0; i < 4; ++i) {
            // The cells stand side by side, 30 apart and 30 wide, with x at 300, 330, 360 and 390.
            cells[i].Place(300.0f + 30.0f * static_cast<float>(i), 300.0f, 30, 30);
            if (i < 3) bus.PostCell(gcEventId::CellOpenedWrong, &cells[i]);
        }
        bus.PostCellTool(gcEventId::SelectionEndEntered, &cells[3], GEElement::Square);
        ambient->MoneyCounter().value = 1234;
        // Eight updates of half a second pass 4 seconds of game time in a few calls. The step goes
        // to 1/60 once the scene is ready.
        g_EngineHooks.frameStep.store(0.5f);
        for (int i = 0; i < 8; ++i) ambient->Update();  // the three marks shown

        // The flights keep company with two objects owned elsewhere: the money counter inside
        // ambient and the money animation. That is why ambient is made first, and why the
        // animation is loaded before the prototype that is given its address.
        flights = std::make_unique<gcBonusFlights>(&ambient->MoneyCounter());
        pugi::xml_document bonus, anim;
        bonus.load_string(kBonus);
        anim.load_string(kMoney);
        money.LoadXml(anim.document_element());
        money.LoadResources();
        flights->LoadPrototype(bonus.document_element(), &money, &fonts, nullptr);
        g_EngineHooks.frameStep.store(1.0f / 60.0f);
    }
    ~FrameScene() {
        // Taken down against the order of building: flights before the ambient whose counter they
        // were given, and the resource manager last, after the animation and the fonts have
        // released what they hold.
        flights.reset();
        ambient.reset();
        money.ReleaseResources();
        fonts.ReleaseResources();
        delete g_pResourceManager;
        g_pResourceManager = nullptr;
    }

    void Frame() {
        // Three coins in the air, launched in turn as the oldest lands.
        for (int i = 0; flights->Count() < 3 && i < 3; ++i) flights->Launch(cells[flights->Count()], 5);
        render->BeginFrame();
        ambient->Update();
        flights->Update();
        // Draw order is layer order: the frame, then its parts above the board, then the coins on
        // top.
        ambient->Render();
        ambient->RenderOverBoard();
        flights->Render();
        render->EndFrame();
    }
};

void BM_BoardFrameWithThreeCoins(benchmark::State& state) {
    FrameScene scene;
    // The order of the tests matters: a null render stops the chain before ambient is
    // dereferenced. The texture and counter tests catch data that did not load, which would
    // otherwise give a frame with less to draw.
    if (!scene.render || !g_pResourceManager || !scene.ambient->UpEar().Background().HasTexture() ||
        !scene.ambient->MoneyCounter().loaded) {
        state.SkipWithError("the game's frame data could not be read");
        return;
    }
    // 120 steps of 1/60 make 2 seconds of game time before anything is measured.
    for (int i = 0; i < 120; ++i) scene.Frame();  // trails at full length
    // The device's count has been running since set-up, so the warm-up draws are subtracted from
    // the total below.
    const long long before = scene.device->drawCount;
    long long frames = 0;
    for (auto _ : state) {
        scene.Frame();
        ++frames;
    }
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(scene.device->drawCount - before) / static_cast<double>(frames));
}
BENCHMARK(BM_BoardFrameWithThreeCoins)->Unit(benchmark::kMicrosecond);

}  // namespace
