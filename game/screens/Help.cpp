/*
 * Shows paged help texts and moves between the help windows. The base class holds the pages, runs
 * them through the window's GUI tasks and reads the pager's id at load, to attach it once the GUI
 * is there. The derived windows add the commands: one just closes, the other matches control ids
 * from its settings to the window to open next.
 */
#include "game/screens/Help.h"

#include "engine/windows/WindowManager.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ScreenHost.h"

gcWindow_HelpPages::gcWindow_HelpPages(const gcScreenServices& services) : gcScreen(services) {
    pages.delegate = this;
    pages.transform.parent = &Transform();
    // Ticked, drawn and fed input through the window's GUI tasks.
    guiBots.Add(&pages, KEL::KCOwnership::NotOwned);
}

// The pages are destroyed before the base window that holds the task list, so their entry has to
// come out first.
gcWindow_HelpPages::~gcWindow_HelpPages() { guiBots.Remove(&pages); }

KCPagesItem* gcWindow_HelpPages::CreateItem(const pugi::xml_node& node, int32_t index) {
    return new KCPagesItem(node, index, Services().Host().Strings());
}

void gcWindow_HelpPages::OnLoad(const pugi::xml_node& element) {
    gcLoadWindowPages(*this, pages, element, Services());
    m_pagerId = gcPagesPagerId(element);
}

void gcWindow_HelpPages::OnGuiLoaded(const pugi::xml_node&) { gcAttachPager(*this, pages, m_pagerId); }

void gcWindow_HelpPages::HideSelf() {
    if (!manager) return;
    if (KCWindow* shown = manager->FindShown(name)) shown->Hide(KCShowMode::Animated);
}

void gcWindow_Help::OnCommand(int32_t id) {
    if (id == kClose) HideSelf();
}

void gcWindow_HelpEx::OnSettings(const pugi::xml_node& element) { settings.LoadXml(element); }

void gcWindow_HelpEx::OnCommand(int32_t id) {
    // Tested in this order: with two keys on one id the first wins.
    static const struct {
        const char* key;
        const char* window;
    } tabs[] = {
        {"gui_solving", gcWindowName::HelpSolving},  {"gui_gameplay", gcWindowName::HelpGameplay},
        {"gui_tips", gcWindowName::HelpTipsTricks}, {"gui_close", gcWindowName::Options},
        {"gui_back", gcWindowName::Help},
    };
    // With "gui_tips" set to 4, command 4 hides this window and opens the tips window.
    for (const auto& tab : tabs) {
        // A key that is not given never matches (an absent key reads as 0).
        if (!settings.Has(tab.key) || settings.GetInt(tab.key) != id) continue;
        HideSelf();
        if (manager) manager->Open(tab.window);
        return;
    }
}

void gcWindow_HelpEx::OnItemClicked(KCPagesItem*) {
    // Several help windows share this class, and a page click acts in this one alone.
    if (name != gcWindowName::HelpSolving) return;
    Services().Host().RunFadeTransition(KEL::BindClosure<&gcWindow_HelpEx::StartTutorial>(this), gcFadeEnd::AfterWork);
}

void gcWindow_HelpEx::StartTutorial() {
    if (manager) {
        // Whichever of the two is shown goes without animation, since this runs as the fade's
        // work.
        for (const char* menu : {gcWindowName::GameMenu, gcWindowName::Title})
            if (KCWindow* w = manager->FindShown(menu)) w->Hide(KCShowMode::Immediate);
    }
    HideSelf();
    Services().Host().ShowTutorials();
}
