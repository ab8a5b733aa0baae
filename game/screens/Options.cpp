/*
 * Edits the player's volumes and cursor and the fullscreen mode, with changes taking effect at
 * once. Each show first copies the player and the fullscreen flag; the controls then write
 * straight to the player or the application and post an event so that the change is applied. OK
 * saves everything, while cancel writes the copies back and posts the events again. Without a
 * current player the setting controls do nothing.
 */
#include "game/screens/Options.h"

#include "engine/runtime/AppSettings.h"
#include "engine/core/EventBus.h"
#include "engine/core/Globals.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/Slider.h"
#include "engine/windows/WindowManager.h"
#include "game/app/Application.h"
#include "game/app/Game.h"
#include "game/app/GamePlayer.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ScreenServices.h"

namespace {

KEL::KC_GUI_SIMPLE_SLIDER* Slider(const KCWindow& w, int32_t id) {
    return dynamic_cast<KEL::KC_GUI_SIMPLE_SLIDER*>(w.FindWidget(id));
}
KEL::KC_GUI_CHECKBOX_INTERFACE* CheckBox(const KCWindow& w, int32_t id) {
    return dynamic_cast<KEL::KC_GUI_CHECKBOX_INTERFACE*>(w.FindWidget(id));
}
void SetSlider(const KCWindow& w, int32_t id, float value) {
    if (KEL::KC_GUI_SIMPLE_SLIDER* s = Slider(w, id)) s->SetValue(value);
}
void SetCheck(const KCWindow& w, int32_t id, bool on) {
    if (KEL::KC_GUI_CHECKBOX_INTERFACE* c = CheckBox(w, id)) c->SetChecked(on, true);
}

}  // namespace

gcWindow_Options::gcWindow_Options(const gcScreenServices& services) : gcScreen(services) {}
// Defined here, where gcPlayer is a complete type, as deleting the saved copy requires.
gcWindow_Options::~gcWindow_Options() = default;

// Starting values, which stay in place until a show finds a player to read from.
void gcWindow_Options::OnGuiLoaded(const pugi::xml_node&) {
    SetSlider(*this, kSounds, 0.5f);
    SetSlider(*this, kMusic, 0.5f);
    SetCheck(*this, kFullscreen, false);
    SetCheck(*this, kCursor, true);
}

void gcWindow_Options::OnShowBegin() {
    gcGame* game = Services().Game();
    gcApplication* app = Services().App();
    player = game ? game->CurrentPlayer() : nullptr;
    if (!player) return;
    // A full copy, taken anew on each show, so cancel returns to the state at this opening and
    // later edits do not reach it.
    savedPlayer = std::make_unique<gcPlayer>(*player);
    savedFullscreen = app->gameSettings.GetBool("fullscreen");
    SetSlider(*this, kMusic, player->musicVolume);
    SetSlider(*this, kSounds, player->soundVolume);
    // The rest concerns the cursor and the display mode, which Restore leaves alone on mobile as
    // well.
    if (app->IsMobilePlatform()) return;
    SetCheck(*this, kCursor, player->gameCursor);
    // Without the app settings both sizes read as 0, which counts as a small desktop and hides the
    // checkbox.
    const int32_t desktopW = g_pAppSettings ? g_pAppSettings->desktopWidth : 0;
    const int32_t desktopH = g_pAppSettings ? g_pAppSettings->desktopHeight : 0;
    KEL::KC_GUI_OBJECT* box = FindWidget(kFullscreen);
    KEL::KC_GUI_OBJECT* caption = FindWidget(kFullscreenCaption);
    // Either side is enough: 1280 by 720 passes on width but fails on height, so the checkbox and
    // its caption are hidden.
    if (desktopW < 1024 || desktopH < 768) {
        // A desktop smaller than the canvas cannot show the game windowed.
        if (box && caption) {
            box->SetEnabled(false);
            box->SetVisible(false);
            caption->SetVisible(false);
        }
    } else {
        SetCheck(*this, kFullscreen, savedFullscreen);
    }
}

// The base call does the tracking, and its event is used up here: the caller gets null in every
// case. While the window is animating, the pointer is ignored altogether.
KEL::KCGuiEvent* gcWindow_Options::OnPointerMove() {
    if (animating) return nullptr;
    KEL::KCGuiEvent* e = KCWindow::OnPointerMove();
    if (e && e->type != 0 && player) {
        // Volumes follow the slider while it is dragged.
        if (e->id == kSounds) {
            player->soundVolume = SliderValue(kSounds);
            Post(gcEventId::SoundsVolumeChanged);
        } else if (e->id == kMusic) {
            player->musicVolume = SliderValue(kMusic);
            Post(gcEventId::MusicVolumeChanged);
        }
    }
    return nullptr;
}

void gcWindow_Options::OnCommand(int32_t id) {
    gcGame* game = Services().Game();
    switch (id) {
    case kOk:
        if (game) game->SaveAll();
        Hide(KCShowMode::Animated);
        return;
    case kCancel:
        Restore();
        Hide(KCShowMode::Animated);
        return;
    // Leaves without SaveAll or Restore, so the changes made so far stay in effect.
    case kHelp:
        Hide(KCShowMode::Animated);
        if (manager) manager->Open(gcWindowName::Help, KCShowMode::Animated);
        return;
    case kCredits:
        if (!manager) return;
        // Clicks in the credits window are answered by this one, so the handler is bound each time
        // it opens.
        if (KCWindow* credits = manager->Open(gcWindowName::Credits, KCShowMode::Animated))
            credits->onClick.Bind<&gcWindow_Options::OnCreditsClick>(this);
        return;
    default:
        break;
    }
    // Closing and moving to other windows work without a player; the settings below need one.
    if (!player) return;
    switch (id) {
    case kFullscreen:
        Services().App()->SetFullscreen(Checked(kFullscreen));
        Post(gcEventId::DisplayModeChanged);
        break;
    case kCursor:
        player->gameCursor = Checked(kCursor);
        Post(gcEventId::CursorModeChanged);
        break;
    // Takes the slider's value when it arrives as a command, in the same way as OnPointerMove does
    // during a drag.
    case kSounds:
        player->soundVolume = SliderValue(kSounds);
        Post(gcEventId::SoundsVolumeChanged);
        break;
    case kMusic:
        player->musicVolume = SliderValue(kMusic);
        Post(gcEventId::MusicVolumeChanged);
        break;
    default:
        break;
    }
}

void gcWindow_Options::Restore() {
    // There is nothing to put back until a show has found a player. All values are written before
    // the first event goes out, so a handler that reads another setting finds it restored too.
    if (!player || !savedPlayer) return;
    gcApplication* app = Services().App();
    const bool desktop = !app->IsMobilePlatform();
    if (desktop) {
        player->gameCursor = savedPlayer->gameCursor;
        app->SetFullscreen(savedFullscreen);
    }
    player->musicVolume = savedPlayer->musicVolume;
    player->soundVolume = savedPlayer->soundVolume;
    // Put back is not enough: what is heard and shown follows the values
    // only once they are applied again.
    Post(gcEventId::SoundsVolumeChanged);
    Post(gcEventId::MusicVolumeChanged);
    if (desktop) {
        Post(gcEventId::DisplayModeChanged);
        Post(gcEventId::CursorModeChanged);
    }
}

void gcWindow_Options::Post(int32_t event) const {
    // Without a bus the new value is still stored, but nobody is told to apply it.
    if (KCEventBus* bus = Services().Bus()) bus->Post(event);
}

float gcWindow_Options::SliderValue(int32_t id) const {
    KEL::KC_GUI_SIMPLE_SLIDER* s = Slider(*this, id);
    // Gives 0 when the widget is missing or is not a slider.
    return s ? s->value : 0.0f;
}

bool gcWindow_Options::Checked(int32_t id) const {
    KEL::KC_GUI_CHECKBOX_INTERFACE* c = CheckBox(*this, id);
    // A missing checkbox counts as not checked.
    return c && c->IsChecked();
}

void gcWindow_Options::OnCreditsClick(int32_t id) {
    // Control 1 is the one that closes the credits. The window is looked up by name, so nothing
    // happens if it is no longer shown.
    if (id != 1 || !manager) return;
    if (KCWindow* credits = manager->FindShown(gcWindowName::Credits)) credits->Hide(KCShowMode::Animated);
}
