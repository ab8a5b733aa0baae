#pragma once
// KCGUI_PageNumber: the pager of a paged grid. A previous-page button, a
// next-page button and a row of page dots in which the current page's dot
// looks different. The buttons belong to the pager but are not among its
// children: the pager runs their passes itself and answers with its own
// record, whose type stays 0, so its owner issues no command for it.
#include <cstdint>
#include <memory>

#include <pugixml.hpp>

#include "engine/graphics/Sprite.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"

class KCGUI_PageNumber : public KEL::KC_GUI_OBJECT {
public:
    using PageChosen = int32_t (*)(std::intptr_t userValue);

    struct Pagination {
        bool drawDots = true;
        // Left half the current page's dot, right half another page's.
        KEL::G_SPRITE dot;
        KEL::KS_TRANSFORM3 strip;  // parent: the pager's transform
        uint32_t pageCount = 0;
        int32_t currentPage = 0;
        std::unique_ptr<KEL::KC_GUI_BUTTON5> previous;
        std::unique_ptr<KEL::KC_GUI_BUTTON5> next;
        // Called with the user value after a button changed the page.
        std::intptr_t chosenUserValue = 0;
        PageChosen chosen = nullptr;
    };
    std::unique_ptr<Pagination> pagination;

    // Reads ID, FILE, DRAW_PAGINATION and BUTTONS.
    explicit KCGUI_PageNumber(const pugi::xml_node& node);
    ~KCGUI_PageNumber() override;

    // The disabled look on a button that cannot turn the page any further.
    void UpdateButtons();

    KEL::KCGuiEvent* OnUpdate() override;
    void Draw() override;
    KEL::KCGuiEvent* OnPointerUp() override;
    KEL::KCGuiEvent* OnPointerDown() override;
    KEL::KCGuiEvent* OnPointerMove() override;
    void LoadResources() override;
    void ReleaseResources() override;
    void SetAlpha(float a) override;

private:
    // The pager's record when either button answered the pass, else null.
    KEL::KCGuiEvent* Forward(KEL::KCGuiEvent* (KEL::KC_GUI_OBJECT::*pass)());
};
