#pragma once
// The pack screens: the regular packs as a paged grid of tiles
// (gcWindow_Pack, "TWindow_Pack", window "Packs": open packs lead to their
// levels, closed ones explain themselves, locked ones are offered for money)
// and the tutorial packs (gcWindow_PackTutorial, "TWindow_PackTutorial",
// window "Tutorial"). The tiles are the catalogue's pack objects, borrowed
// while the screen exists.
#include <cstdint>
#include <string>

#include "engine/windows/Pages.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcWindow_PackList : public KCWindow, public gcScreen, public KIPagesDelegate {
public:
    KCPages pages;

    ~gcWindow_PackList() override;
    // Pack tiles come from the catalogue, never from the pages file.
    KCPagesItem* CreateItem(const pugi::xml_node&, int32_t) override { return nullptr; }

protected:
    gcWindow_PackList(const gcScreenServices& services, int32_t group, const char* titleWindow);
    void OnLoad(const pugi::xml_node& element) override;
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnShowBegin() override;
    void OnShown() override;
    void OnHideBegin() override;
    void OnCommand(int32_t) override {}
    // Takes the catalogue's packs of the group as tiles while it has none.
    void AdoptTiles();
    // Hides this window and shows the levels of the named pack.
    void OpenPack(const std::string& name);

private:
    int32_t m_group;
    const char* m_titleWindow;
    int32_t m_pagerId = 0;
};

class gcWindow_Pack : public gcWindow_PackList {
public:
    std::string currentPack;  // "name" of the last clicked pack

    explicit gcWindow_Pack(const gcScreenServices& services);
    void OnItemClicked(KCPagesItem* item) override;
    void Refresh() override;

    // The buy question's answer (0 cancel, -1 no, 1 yes).
    void OnBuyAnswer(int32_t answer);

protected:
    void OnShowBegin() override;

private:
};

class gcWindow_PackTutorial : public gcWindow_PackList {
public:
    explicit gcWindow_PackTutorial(const gcScreenServices& services);
    void OnItemClicked(KCPagesItem* item) override;
};

// Shows or hides the item's widget whose id its property key names; a key
// or id that names no widget is skipped.
void gcShowTileControl(KCPagesItem& item, const std::string& key, bool visible);
// The item's widget whose id its property key names, or null.
KEL::KC_GUI_OBJECT* gcTileControl(KCPagesItem& item, const std::string& key);
