// The title screens and the registration of the menu screens' window types.
#include "game/screens/Title.h"

#include <algorithm>

#include "engine/runtime/AppSettings.h"
#include "engine/core/Globals.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/GuiObject.h"
#include "engine/platform/Input.h"
#include "engine/windows/Dialogs.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Game.h"
#include "game/app/PlayerManager.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ExtendedConfirm.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/OfferWall.h"
#include "game/screens/Options.h"
#include "game/screens/Players.h"
#include "game/screens/ScreenServices.h"
#include "game/screens/Sidebar.h"
#include "game/app/TextKeys.h"

// The strings are the type keys the windows are registered under. The sidebar's key has no
// GG_WINDOW_ prefix, so it must not be derived from the pattern of the others.
void gcRegisterMenuWindows(WindowCreatorMap& windows, gcScreenServices& services) {
    windows.Register<gcWindow_ConfirmEx>("GG_WINDOW_CONFIRM_EX", services);
    windows.Register<gcWindow_Players>("GG_WINDOW_PLAYERS", services);
    windows.Register<gcWindow_Title>("GG_WINDOW_TITLE", services);
    windows.Register<gcWindow_TitleTop>("GG_WINDOW_TITLE_TOP", services);
    windows.Register<gcWindow_Options>("GG_WINDOW_OPTIONS", services);
    windows.Register<gcWindow_Sidebar>("WindowSidebar", services);
    windows.Register<gcWindow_Offerwall>("GG_WINDOW_OFFERWALL", services);
}

// ---- Title ------------------------------------------------------------------------------

void gcWindow_Title::OnShowBegin() {
    if (manager) manager->Open(gcWindowName::TitleTop, KCShowMode::Animated);
}

// The top window is opened separately in OnShowBegin, so it has to be hidden here as well. It goes
// at once, without an animation.
void gcWindow_Title::OnHideBegin() {
    if (KCWindow* top = manager ? manager->FindShown(gcWindowName::TitleTop) : nullptr) top->Hide(KCShowMode::Immediate);
}

void gcWindow_Title::OnCommand(int32_t id) {
    gcGame* game = Services().Game();
    if (!manager) return;
    // Decides between acting directly and asking for a name first; a missing game counts as having
    // no player.
    const bool hasPlayer = game && game->CurrentPlayer();
    using NameFn = KCWindow_Editbox::ResultFn;
    switch (id) {
    case kPlay:
        if (hasPlayer) {
            GoToPacks();
        } else {
            // The bound pair, a function and its object, carries the name entry's answer back to
            // this window. The pack list is therefore reached from OnCreateAndPlay, not from here.
            const auto entry = KCBindMember<NameFn, &gcWindow_Title::OnCreateAndPlay>(this);
            gcOpenNameEntry(*manager, Services().Game(), entry.first, entry.second);
        }
        break;
    case kOptions:
        if (hasPlayer) {
            manager->Open(gcWindowName::Options, KCShowMode::Animated);
        } else {
            const auto entry = KCBindMember<NameFn, &gcWindow_Title::OnCreateAndOptions>(this);
            gcOpenNameEntry(*manager, Services().Game(), entry.first, entry.second);
        }
        break;
    case kExit:
        // Without a confirm window of the expected type the exit command does nothing.
        if (auto* confirm = dynamic_cast<KCWindow_Confirm*>(manager->Find(gcWindowName::ConfirmExit))) {
            manager->Open(gcWindowName::ConfirmExit, KCShowMode::Animated);
            confirm->onResult.Bind<&gcWindow_Title::OnExitAnswer>(this);
        }
        break;
    default:
        break;
    }
}

void gcWindow_Title::GoToPacks() {
    gcGame* game = Services().Game();
    if (!game) return;
    game->RunFadeTransition(KEL::BindClosure<&gcWindow_Title::PacksBehindFade>(this));
}

// Runs as the fade's callback. The title is hidden immediately, with no animation of its own,
// before the game shows the packs.
void gcWindow_Title::PacksBehindFade() {
    if (manager)
        if (KCWindow* title = manager->Find(gcWindowName::Title)) title->Hide(KCShowMode::Immediate);
    if (gcGame* game = Services().Game()) game->ShowPacks();
}

// The player is created only when the entry was accepted. A refused entry or a failed creation
// leaves the title as it is.
void gcWindow_Title::OnCreateAndPlay(bool ok, const std::u16string& name) {
    if (ok && gcCreateCurrentPlayer(Services().Game(), name)) GoToPacks();
}

void gcWindow_Title::OnCreateAndOptions(bool ok, const std::u16string& name) {
    // The manager is tested last, so the profile is created even if there is no manager to open
    // the options with.
    if (ok && gcCreateCurrentPlayer(Services().Game(), name) && manager)
        manager->Open(gcWindowName::Options, KCShowMode::Animated);
}

void gcWindow_Title::OnExitAnswer(bool yes) {
    // Exit is a request: it clears the running flag and closes nothing itself.
    if (yes && g_pAppSettings) g_pAppSettings->running = false;
}

// ---- Title_Top --------------------------------------------------------------------------

void gcWindow_TitleTop::OnGuiLoaded(const pugi::xml_node&) {
    // Without widget 1 the texts stay at the window's own place.
    KEL::KC_GUI_OBJECT* widget = FindWidget(kAnchor);
    // Points into the widget's transform without owning it, so it is valid only as long as the
    // widget is.
    anchor = widget ? widget->transform : nullptr;
}

// Attributes that are absent leave the defaults in place. The fonts are loaded before normalColor
// is read, because the link's resting colour comes from the medium style.
void gcWindow_TitleTop::OnSettings(const pugi::xml_node& settings) {
    if (pugi::xml_attribute a = settings.attribute("text_color_highlight")) {
        KEL::KS_COLOR c(highlightColor);
        c.ParseHex(a.value());
        highlightColor = c.ToARGB();
    }
    if (pugi::xml_attribute a = settings.attribute("shift")) {
        float x = 0.0f, y = 0.0f;
        const std::string text = a.value();
        // "10 -4" gives x 10 and y -4. With "10" alone no space is found, the whole text becomes
        // x, and y stays 0.
        const std::size_t space = text.find(' ');
        x = StringToFloat(text.substr(0, space));
        if (space != std::string::npos) y = StringToFloat(text.substr(space + 1));
        shift = KEL::KS_VECTOR2(x, y);
    }
    // A negative width is raised to 0, which means no limit.
    if (pugi::xml_attribute a = settings.attribute("greeting_width"))
        greetingWidth = std::max(0.0f, StringToFloat(a.value()));
    const KCFontRegistry* fonts = Services().Fonts();
    const KCFontRegistry::FontMap* map = fonts ? &fonts->fonts : nullptr;
    mediumStyle.Load(settings.child("font_med"), map);
    bigStyle.Load(settings.child("font_big"), map);
    normalColor = mediumStyle.color;
    linkColor = normalColor;
}

// Measures the link in the medium font, so the settings must have been read before. The half sizes
// feed the hit test in OnPointerMove; without a font they stay 0, the area has no width and the
// link never lights up.
void gcWindow_TitleTop::OnPrepared() {
    linkText = Services().Text(gcTextKey::TitleProfileChange);
    halfWidth = 0.0f;
    halfHeight = 0.0f;
    if (KCBitmapFont* font = mediumStyle.font) {
        halfWidth = static_cast<float>(font->LineWidth(linkText) / 2);
        halfHeight = static_cast<float>(font->lineHeight / 2);
    }
    // The greeting is right from the first show, before the game's refresh.
    Refresh();
}

// Picks the template by whether there is a player; the name is put in later, by FittedGreeting.
// The name is cleared without a player, so that a former one is not drawn.
void gcWindow_TitleTop::Refresh() {
    gcGame* game = Services().Game();
    gcPlayer* player = game ? game->CurrentPlayer() : nullptr;
    greeting = Services().Text(player ? gcTextKey::TitleHelloProfile : gcTextKey::TitleHello);
    playerName = player ? player->name : std::u16string();
}

// With an anchor the world position is read at each call, so drawing and hit test follow the
// widget when it moves.
void gcWindow_TitleTop::TextOrigin(float& x, float& y) {
    if (anchor) {
        const KEL::KS_TRANSFORM3 world = anchor->World();
        x = world.position.x;
        y = world.position.y;
    } else {
        x = Transform().position.x;
        y = Transform().position.y;
    }
    x += shift.x;
    y += shift.y;
}

// Tries the big font, then the medium one, then shortens the name. The result is a copy, so the
// window's own styles and name are not changed and the fitting starts afresh at each call.
gcWindow_TitleTop::Greeting gcWindow_TitleTop::FittedGreeting() const {
    // The player's name is an argument, never part of the template, so a
    // "%" in it is drawn as it is.
    const auto with = [this](const std::u16string& name) { return FormatWideString(255, greeting.c_str(), name); };
    Greeting shown{bigStyle, with(playerName)};
    // Holds the greeting by reference, so each call measures the font and text it has at that
    // moment. It dereferences the font, which is why the missing-font test below must come first.
    const auto fits = [this, &shown] {
        return greetingWidth <= 0.0f || static_cast<float>(shown.style.font->LineWidth(shown.text)) <= greetingWidth;
    };
    if (!shown.style.font || fits()) return shown;
    if (mediumStyle.font) {
        shown.style.font = mediumStyle.font;
        if (fits()) return shown;
    }
    // Asked of the font now in use, which may be the medium one; three dots replace the ellipsis
    // if that font has no glyph for it.
    const std::u16string ellipsis = shown.style.font->FindGlyph(0x2026) ? u"\u2026" : u"...";
    std::u16string name = playerName;
    // "Anna" becomes "Ann…", "An…", "A…" and at last "…" alone. The loop ends there even if the
    // text is still too wide, and an empty name is not cut at all.
    while (!name.empty()) {
        name.pop_back();
        // Never half of a character that takes two units.
        if (!name.empty() && name.back() >= 0xD800 && name.back() <= 0xDBFF) name.pop_back();
        shown.text = with(name + ellipsis);
        if (fits()) break;
    }
    return shown;
}

void gcWindow_TitleTop::Render() {
    KCWindow::Render();
    float x = 0.0f, y = 0.0f;
    TextOrigin(x, y);
    // The link's current colour is copied into the style for every drawing, which is why the
    // resting colour is kept apart in normalColor.
    mediumStyle.color = linkColor;
    if (bigStyle.font) {
        const Greeting shown = FittedGreeting();
        shown.style.DrawText(x, y, shown.text);
    }
    // The link sits one big line below the greeting: with y 100 and a line height of 40 it is
    // drawn at 140. Without a big font it moves up to y.
    const float bigLine = bigStyle.font ? static_cast<float>(bigStyle.font->lineHeight) : 0.0f;
    if (mediumStyle.font) mediumStyle.DrawText(x, y + bigLine, linkText);
}

KEL::KCGuiEvent* gcWindow_TitleTop::OnPointerMove() {
    // While the window animates, the lit state and the colour stay as they were.
    if (animating) return nullptr;
    KCWindow::OnPointerMove();
    float x = 0.0f, y = 0.0f;
    TextOrigin(x, y);
    const float px = g_pPointer ? static_cast<float>(g_pPointer->x) : -1.0f;
    const float py = g_pPointer ? static_cast<float>(g_pPointer->y) : -1.0f;
    const float bigLine = bigStyle.font ? static_cast<float>(bigStyle.font->lineHeight) : 0.0f;
    const float c = y + 0.7f * halfHeight;
    // The edges are cut to whole pixels and lie outside the area. With x 200, y 100, half sizes 50
    // and 10 and a big line of 40, c is 107, so the link is lit for px between 150 and 250 and py
    // between 97 and 157.
    m_lit = static_cast<float>(static_cast<int>(x - halfWidth)) < px &&
            px < static_cast<float>(static_cast<int>(x + halfWidth)) &&
            static_cast<float>(static_cast<int>(c - halfHeight)) < py &&
            py < static_cast<float>(static_cast<int>(halfHeight + c + bigLine));
    linkColor = m_lit ? highlightColor : normalColor;
    // The move goes on to the windows below.
    return nullptr;
}

// Relies on the lit state left by the last pointer move and does not test the position again. The
// base class handles the release first, and its result is returned either way.
KEL::KCGuiEvent* gcWindow_TitleTop::OnPointerUp(int32_t button) {
    KEL::KCGuiEvent* result = KCWindow::OnPointerUp(button);
    if (button == 1 && m_lit) OnCommand(kChangeProfile);
    return result;
}

// Clears the flag as well as the colour, since a release acts on the flag and would otherwise
// still open the profile change.
void gcWindow_TitleTop::OnDeactivated() {
    m_lit = false;
    linkColor = normalColor;
}

void gcWindow_TitleTop::OnCommand(int32_t id) {
    // The lit test applies here too, so the command has no effect from another source while the
    // pointer is off the link.
    if (id != kChangeProfile || !m_lit || !manager) return;
    gcGame* game = Services().Game();
    if (game && game->CurrentPlayer())
        manager->Open(gcWindowName::Players, KCShowMode::Animated);
    else {
        const auto entry = KCBindMember<KCWindow_Editbox::ResultFn, &gcWindow_TitleTop::OnCreateAndPlayers>(this);
        gcOpenNameEntry(*manager, Services().Game(), entry.first, entry.second);
    }
}

// Opens the player list only after the new profile exists; a cancelled entry or a failed creation
// changes nothing on screen.
void gcWindow_TitleTop::OnCreateAndPlayers(bool ok, const std::u16string& name) {
    if (ok && gcCreateCurrentPlayer(Services().Game(), name) && manager)
        manager->Open(gcWindowName::Players, KCShowMode::Animated);
}
