#pragma once
// The trophy screens: the list of every trophy as a paged grid of tiles
// (gcWindow_Trophy, "GG_WINDOW_TROPHY"), each tile following its trophy's
// state through the event bus (gcPagesItem_Trophy), and the pop-up that
// announces a trophy just earned (gcWindow_TrophyGet, "GG_WINDOW_TROPHY_GET").
#include <cstdint>
#include <deque>
#include <string>

#include "engine/core/EventBus.h"
#include "engine/graphics/FontRegistry.h"
#include "engine/windows/Pages.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

namespace KEL {
class G_TROPHY;
class KC_GUI_IMAGE;
class KC_GUI_WLABEL;
}  // namespace KEL

class gcPagesItem_Trophy : public KCPagesItem, public KEL::gListener {
public:
    enum Widget : int32_t { kImageClosed = 0, kImageOpen = 1, kName = 2, kDescription = 3, kBonus = 4 };

    // Labels localised, the trophy found and its award followed through
    // the services.
    gcPagesItem_Trophy(const pugi::xml_node& node, int32_t index, const gcScreenServices& services);
    ~gcPagesItem_Trophy() override;

    void LoadResources() override;
    void Refresh() override;
    // Shows the earned or the not-earned picture.
    void SetEarned(bool earned);
    // The trophy the tile's "trophy" property names, or null.
    KEL::G_TROPHY* FindTrophy() const;

private:
    void OnTrophyEarned(KEL::G_TROPHY* trophy);

    const gcScreenServices& m_services;
};

class gcWindow_Trophy : public KCWindow, public gcScreen, public KIPagesDelegate {
public:
    KCPages pages;

    explicit gcWindow_Trophy(const gcScreenServices& services);
    ~gcWindow_Trophy() override;

    KCPagesItem* CreateItem(const pugi::xml_node& node, int32_t index) override;
    void Refresh() override;

protected:
    void OnLoad(const pugi::xml_node& element) override;
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnShowBegin() override;
    void OnShown() override;
    void OnHideBegin() override;
    void OnHidden() override;
    void OnCommand(int32_t) override {}

private:
    void AttachTrees(bool currentPageOnly);
    int32_t m_pagerId = 0;
    bool m_hasPages = false;
};

class gcWindow_TrophyGet : public KCWindow, public gcScreen {
public:
    static constexpr int32_t kClose = 1;
    static constexpr std::size_t kBonusCapacity = 200;

    std::u16string title;
    std::u16string description;
    std::u16string bonusTemplate;
    bool bonusTemplateKept = false;
    KCTextStyle titleStyle, descriptionStyle;
    KEL::KS_VECTOR2 titleShift{0.0f, 0.0f}, descriptionShift{0.0f, 0.0f};
    KEL::KC_GUI_WLABEL* bonusLabel = nullptr;
    KEL::KC_GUI_IMAGE* image = nullptr;

    explicit gcWindow_TrophyGet(const gcScreenServices& services);
    ~gcWindow_TrophyGet() override;

    // Trophies wait here in the order they were earned; each show announces
    // the oldest one.
    void Append(KEL::G_TROPHY* trophy) { m_queue.push_back(trophy); }
    std::size_t Waiting() const { return m_queue.size(); }
    // The name of the trophy announced last (empty before the first).
    const std::string& Announced() const { return m_announced; }
    // This pop-up paused the level in play and will resume it when it hides.
    bool PausedLevel() const { return m_pausedLevel; }

protected:
    void OnLoad(const pugi::xml_node& element) override;
    void OnGuiLoaded(const pugi::xml_node& gui) override;
    void OnSettings(const pugi::xml_node& settings) override;
    void OnPrepared() override;
    void OnShowBegin() override;
    void OnHidden() override;
    void OnAfterRender() override;
    void OnCommand(int32_t id) override;

private:
    std::deque<KEL::G_TROPHY*> m_queue;
    std::string m_announced;
    std::string m_titleFont, m_descriptionFont;
    pugi::xml_document m_styles;  // the two style elements, read again once the fonts exist
    bool m_pausedLevel = false;
    bool m_hooked = false;
};
