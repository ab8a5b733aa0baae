#pragma once
// Set-up of the pages tests: the window test bed (resources, input, manual
// clock, string table) plus the pages fixtures, a grid read from
// "grid.xml" and a delegate that writes down what the grid tells it.
#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/windows/Pages.h"
#include "tests/windows/WindowTestSupport.h"

namespace pagestest {

class RecordingDelegate : public KIPagesDelegate {
public:
    std::vector<int> clicked;  // item indices
    std::vector<int> pages;
    int slides = 0;
    int skipIndexedNode = -1;  // a node at this position (0-based) makes no item
    int nodes = 0;

    KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index) override {
        if (nodes++ == skipIndexedNode) return nullptr;
        return new KCPagesItem(node, index, nullptr);
    }
    void OnItemClicked(KCPagesItem* item) override { clicked.push_back(item->Index()); }
    void OnSlideStarted() override { ++slides; }
    void OnPageChanged(int32_t page) override { pages.push_back(page); }
};

class PagesTest : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        for (const auto& e : std::filesystem::directory_iterator(VANTOR_SOURCE_DIR "/tests/windows/fixtures/pages"))
            std::filesystem::copy_file(e.path(), gfxtest::ResourcesDir() + e.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
        MountMain();
    }

    // The grid file as a document, optionally with another turn type.
    pugi::xml_node GridNode(const char* turnType = nullptr) {
        EXPECT_TRUE(doc.load_file((gfxtest::ResourcesDir() + "grid.xml").c_str()));
        pugi::xml_node node = doc.document_element();
        if (turnType) node.attribute("turn_type").set_value(turnType);
        return node;
    }
    void Load(KCPages& pages, const char* turnType = nullptr) {
        pages.delegate = &delegate;
        pages.LoadNode(GridNode(turnType), &table);
        pages.Prepare();
    }

    // A frame of the grid alone.
    void Tick(KCPages& pages, float dt = 0.1f) {
        g_EngineHooks.frameStep.store(dt);
        clock.Advance(static_cast<uint32_t>(dt * 1000.0f));
        pages.Send(KEL::kTaskTick);
    }
    void TickUntilIdle(KCPages& pages) {
        for (int i = 0; i < 100 && pages.slide.Turning(); ++i) Tick(pages);
    }
    int32_t MoveTo(KCPages& pages, int x, int y) {
        input->AgeKeys();
        input->PointerMove(x, y);
        return pages.Send(KEL::kTaskPointerMove);
    }
    int32_t Down(KCPages& pages, int button = 1) {
        input->AgeKeys();
        input->ButtonDown(button);
        return pages.Send(KEL::kTaskPointerDown, button);
    }
    int32_t Up(KCPages& pages, int button = 1) {
        input->AgeKeys();
        input->ButtonUp(button);
        return pages.Send(KEL::kTaskPointerUp, button);
    }
    // Press at (x, y), drag by dx, dy in steps, wait ms, release; answers
    // the release's answer.
    int32_t Swipe(KCPages& pages, int x, int y, int dx, int dy, uint32_t ms) {
        MoveTo(pages, x, y);
        Down(pages);
        for (int i = 1; i <= 3; ++i) MoveTo(pages, x + dx * i / 3, y + dy * i / 3);
        clock.Advance(ms);
        return Up(pages);
    }
    int32_t ClickAt(KCPages& pages, int x, int y) {
        MoveTo(pages, x, y);
        MoveTo(pages, x, y);
        Down(pages);
        return Up(pages);
    }

    pugi::xml_document doc;
    RecordingDelegate delegate;
};

}  // namespace pagestest
