#pragma once
// The help screens: paged texts from data. gcWindow_Help ("GG_WINDOW_HELP")
// is a plain paged window with a close control; gcWindow_HelpEx
// ("TWindow_HelpEx") adds tab controls between the help windows, and the
// window named "Help_Solving" leads into the tutorial when a page is clicked.
#include <cstdint>

#include "engine/core/Property.h"
#include "engine/windows/Pages.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

// The paged text both help windows show, from the window file's "pages".
class gcWindow_HelpPages : public KCWindow, public gcScreen, public KIPagesDelegate {
public:
    KCPages pages;

    ~gcWindow_HelpPages() override;
    KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index) override;

protected:
    explicit gcWindow_HelpPages(const gcScreenServices& services);
    void OnLoad(const pugi::xml_node& element) override;
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void HideSelf();

private:
    int32_t m_pagerId = 0;
};

class gcWindow_Help : public gcWindow_HelpPages {
public:
    explicit gcWindow_Help(const gcScreenServices& services) : gcWindow_HelpPages(services) {}
    static constexpr int32_t kClose = 2;

protected:
    void OnCommand(int32_t id) override;
};

class gcWindow_HelpEx : public gcWindow_HelpPages {
public:
    explicit gcWindow_HelpEx(const gcScreenServices& services) : gcWindow_HelpPages(services) {}
    KCPropertyMap settings;

    void OnItemClicked(KCPagesItem* item) override;

protected:
    void OnSettings(const pugi::xml_node& element) override;
    void OnCommand(int32_t id) override;

private:
    void StartTutorial();
};
