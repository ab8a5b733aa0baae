#pragma once
// The level screen (gcWindow_Level, "GG_WINDOW_LEVEL", window "Levels"): the
// current pack's levels as a paged grid of tiles with number, open state and
// stars. The grid belongs to the pack; the window borrows it between its
// show and its hide. An open level starts behind "Fade_Transition".
#include <cstdint>
#include <string>

#include "engine/core/Property.h"
#include "engine/windows/Pages.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcWindow_Level : public KCWindow, public gcScreen, public KIPagesDelegate {
public:
    KCPropertyMap settings;
    std::string levelName;      // "name" of the level chosen by the last click
    KCPages* pages = nullptr;   // the current pack's level grid while shown; not owned

    explicit gcWindow_Level(const gcScreenServices& services) : gcScreen(services) {}
    ~gcWindow_Level() override;

    KCPagesItem* CreateItem(const pugi::xml_node&, int32_t) override { return nullptr; }
    void OnItemClicked(KCPagesItem* item) override;
    void Refresh() override;

protected:
    void OnSettings(const pugi::xml_node& element) override;
    void OnShowBegin() override;
    void OnShown() override;
    void OnHideBegin() override;
    void OnHidden() override;
    void OnCommand(int32_t) override {}

private:
    void OnMenuHidden();
    void OnHealthAnswer(int32_t answer);
    void StartChosenLevel();
    void Borrow();
    void GiveBack();
    // Set while this window's pages are in its GUI task list.
    bool m_driving = false;
};
