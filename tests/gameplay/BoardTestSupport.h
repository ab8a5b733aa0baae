#pragma once
// Shared set-up of the board tests: an event bus, a level settings block
// read from a fixture, a board whose numbers file is the fixture numbers.xml,
// a recorder that logs the board's events, and frame-step control.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/EventBus.h"
#include "engine/core/Hooks.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/platform/Render.h"
#include "engine/platform/render/RecordingDevice.h"
#include "game/gameplay/CommandOpen.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/LevelSettings.h"
#include "game/gameplay/Process.h"

namespace boardtest {

inline std::string FixturePath(const std::string& name) {
    return std::string(VANTOR_SOURCE_DIR) + "/tests/gameplay/fixtures/" + name;
}

inline void SetFrameStep(float seconds) { g_EngineHooks.frameStep.store(seconds); }

// An animation of `frames` frames, read as the effects file would give it
// (40 x 40 pixels, centred on its transform).
inline KEL::G_ANIMATION MakeAnimation(int frames, float fps, bool loop) {
    pugi::xml_document doc;
    auto node = doc.append_child("anim");
    node.append_child("SIZE").text().set("40 40");
    auto a = node.append_child("ANIMATION");
    a.append_attribute("frames") = frames;
    a.append_attribute("fps") = fps;
    a.append_attribute("loop") = loop ? "1" : "0";
    KEL::G_ANIMATION animation;
    animation.LoadXml(node);
    return animation;
}

// One logged event: who heard it, the id, the cell's place (or the list size).
struct Heard {
    std::string who;
    int32_t id;
    int32_t column = -1;
    int32_t row = -1;
    int32_t tool = 0;
    std::size_t cells = 0;
    bool operator==(const Heard& o) const {
        return who == o.who && id == o.id && column == o.column && row == o.row && tool == o.tool &&
               cells == o.cells;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Heard& h) {
    return os << h.who << ":" << h.id << "(" << h.column << "," << h.row << " t" << h.tool << " n" << h.cells << ")";
}

// Listens to every board event (12 to 22) and logs it.
class Recorder : public KEL::gListener {
public:
    Recorder(KCEventBus& bus, std::vector<Heard>& log, std::string who) : m_log(log), m_who(std::move(who)) {
        for (int id : {12, 13, 14, 15}) RegisterCellTool(id);
        RegisterClosure(16, MakePlain<16>());
        RegisterClosure(17, MakePlain<17>());
        RegisterHandler<&Recorder::OnCell18>(18, this);
        RegisterHandler<&Recorder::OnCell19>(19, this);
        RegisterHandler<&Recorder::OnList20>(20, this);
        RegisterHandler<&Recorder::OnList21>(21, this);
        RegisterHandler<&Recorder::OnList22>(22, this);
        bus.AddListener(this);
    }
    // Called after every logged event (tests use it to act from a handler).
    std::function<void(const Heard&)> onHeard;

private:
    template <int Id>
    Closure<> MakePlain() {
        Closure<> c;
        c.object = this;
        c.function = [](void* self) { static_cast<Recorder*>(self)->Log(Heard{"", Id}); };
        return c;
    }
    void RegisterCellTool(int id) {
        // The id travels in a small per-id table of closures.
        Closure<gcElement*, GEElement::Type> c;
        c.object = this;
        switch (id) {
            case 12: c.function = &CellTool<12>; break;
            case 13: c.function = &CellTool<13>; break;
            case 14: c.function = &CellTool<14>; break;
            default: c.function = &CellTool<15>; break;
        }
        RegisterClosure(id, c);
    }
    template <int Id>
    static void CellTool(void* self, gcElement* cell, GEElement::Type tool) {
        static_cast<Recorder*>(self)->Log(Heard{"", Id, cell->column, cell->row, tool});
    }
    void OnCell18(gcElement* cell) { Log(Heard{"", 18, cell->column, cell->row}); }
    void OnCell19(gcElement* cell) { Log(Heard{"", 19, cell->column, cell->row}); }
    void OnList20(const std::vector<gcElement*>* cells) { Log(Heard{"", 20, -1, -1, 0, cells->size()}); }
    void OnList21(const std::vector<gcElement*>* cells) { Log(Heard{"", 21, -1, -1, 0, cells->size()}); }
    void OnList22(const std::vector<gcElement*>* cells) { Log(Heard{"", 22, -1, -1, 0, cells->size()}); }
    void Log(Heard h) {
        h.who = m_who;
        m_log.push_back(h);
        if (onHeard) onHeard(h);
    }

    std::vector<Heard>& m_log;
    std::string m_who;
};

// A board over a fixture level: settings read, "square" and "cross" looks in
// the animation map, "open_delay" set, the numbers file from the fixtures.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameStep(0.0f);
        settings.animations["square"] = MakeAnimation(4, 10.0f, false);
        settings.animations["cross"] = MakeAnimation(2, 10.0f, false);
        settings.animations["flash"] = MakeAnimation(3, 10.0f, true);
        settings.effects.SetFloat("open_delay", 0.1f);
        MakeBoard();
    }
    // A new board, joining the bus after every listener made so far.
    void MakeBoard() {
        board.reset();
        board = std::make_unique<gcProcess>(&bus, &settings);
        board->SetFileReader([this](const std::string& key, const std::function<bool(const pugi::xml_node&)>& read) {
            readKeys.push_back(key);
            pugi::xml_document doc;
            if (!doc.load_file(FixturePath(numbersFile).c_str())) return false;
            return read(doc.document_element());
        });
    }
    void TearDown() override { SetFrameStep(0.0f); }

    // Reads the level's settings block and builds the board from it.
    bool LoadLevel(const std::string& name) {
        pugi::xml_document doc;
        if (!doc.load_file(FixturePath(name).c_str())) {
            ADD_FAILURE() << "cannot parse " << name;
            return false;
        }
        const pugi::xml_node root = doc.document_element();
        if (!settings.Load(root.child("settings"))) return false;
        return board->Load(root.child("gElements"));
    }

    gcElement* Cell(int column, int row) const { return board->CellAt(KEL::KS_POINT(column, row)); }
    // Centre of a cell on the canvas.
    KEL::KS_VECTOR2 Centre(int column, int row) const {
        const gcElement* c = Cell(column, row);
        return KEL::KS_VECTOR2(c->transform.position.x, c->transform.position.y);
    }
    // Press at one cell, drag to another, release with the tool.
    void Move(int32_t tool, KEL::KS_POINT from, KEL::KS_POINT to) {
        const KEL::KS_VECTOR2 a = Centre(from.x, from.y);
        const KEL::KS_VECTOR2 b = Centre(to.x, to.y);
        board->BeginSelectionAtPointer(tool, a.x, a.y);
        board->OnPointerMoveTo(tool, b.x, b.y);
        board->OnPointerUp(tool, false);
    }
    // Board updates until nothing is pending (at most n).
    void RunUpdates(int n, float step = 0.1f) {
        SetFrameStep(step);
        for (int i = 0; i < n; ++i) board->Update();
    }

    KCEventBus bus;
    gcLevelSettings settings;
    std::unique_ptr<gcProcess> board;
    std::string numbersFile = "numbers.xml";
    std::vector<std::string> readKeys;
};

// A board test that draws: a renderer over the recording device, made
// before the board and gone after it.
class DrawingBoardTest : public BoardTest {
protected:
    void SetUp() override {
        render = std::make_unique<KCRender>();
        auto device = std::make_unique<KCRecordingDevice>();
        dev = device.get();
        render->UseDevice(std::move(device));
        ASSERT_EQ(render->Init(nullptr, 0.1f, 0.0f), 1);
        BoardTest::SetUp();
    }
    void TearDown() override {
        board.reset();
        BoardTest::TearDown();
        render.reset();
    }
    // The draws of one board render.
    const std::vector<KCRecordedDraw>& RenderBoard() {
        dev->draws.clear();
        board->Render();
        render->Flush();
        return dev->draws;
    }
    // The canvas rectangle of every quad one board render draws.
    struct Box {
        float x0, y0, x1, y1;
        float Width() const { return x1 - x0; }
        float Height() const { return y1 - y0; }
    };
    std::vector<Box> RenderedBoxes() {
        std::vector<Box> boxes;
        for (const KCRecordedDraw& d : RenderBoard()) {
            for (std::size_t q = 0; q + 3 < d.vertices.size(); q += 4) {
                Box b{d.vertices[q].x, d.vertices[q].y, d.vertices[q].x, d.vertices[q].y};
                for (std::size_t k = 1; k < 4; ++k) {
                    b.x0 = std::min(b.x0, d.vertices[q + k].x);
                    b.y0 = std::min(b.y0, d.vertices[q + k].y);
                    b.x1 = std::max(b.x1, d.vertices[q + k].x);
                    b.y1 = std::max(b.y1, d.vertices[q + k].y);
                }
                boxes.push_back(b);
            }
        }
        return boxes;
    }
    // A new board over one of the game's own level files (a path below
    // Resources/), its resources loaded with the fonts.
    bool LoadGameLevel(const std::string& name, const KCFontRegistry* fonts = nullptr) {
        MakeBoard();
        pugi::xml_document doc;
        const std::string path = std::string(VANTOR_SOURCE_DIR) + "/Resources/" + name;
        if (!doc.load_file(path.c_str())) {
            ADD_FAILURE() << "cannot parse " << path;
            return false;
        }
        const pugi::xml_node root = doc.document_element();
        if (!settings.Load(root.child("settings")) || !board->Load(root.child("gElements"))) return false;
        board->LoadResources(fonts);
        return true;
    }

    std::unique_ptr<KCRender> render;
    KCRecordingDevice* dev = nullptr;
};

}  // namespace boardtest
