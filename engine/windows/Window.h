#pragma once
// KCWindow: the base of every screen and dialog. A window is read once from
// its XML file (attributes, widget tree, background, window bots, click
// sounds, settings), kept by the window manager for the whole run and shown
// and hidden many times. Showing and hiding are animated (slide in from a
// side, fade, or jump into place after a delay); their ends are reported
// through virtual operations and user callbacks. While shown the window
// ticks its task lists, draws its background and widgets and turns widget
// events into commands (OnCommand), click sounds and click callbacks.
//
// Re-entrancy: a callback fired from the window's own tick (a shown or
// hidden callback, a command) may show or hide the window again. The task
// lists settle removed tasks only when their pass returns, and the window
// keeps one phase (showing, shown, hiding) so that the end of an animation
// that was replaced never fires.
//
// A hide that starts while a show is running ends that show: its tasks are
// dropped, no shown callback follows, and the hide runs from where the show
// left the window.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Callback.h"
#include "engine/core/Property.h"
#include "engine/core/Results.h"
#include "engine/core/Values.h"
#include "engine/gui/GuiObject.h"
#include "engine/tasks/Task.h"

namespace KEL {
class G_SPRITE;
}
class KCWindowManager;

// Show and hide animation types ("_typeOpen", "_typeClose"); any other text
// is SH_OTHER, a move from the final place to itself.
enum KCShowType : int32_t {
    SH_MOMENTAL = 0,
    SH_FADE = 1,
    SH_MOVE_UP = 2,
    SH_MOVE_DOWN = 3,
    SH_MOVE_LEFT = 4,
    SH_MOVE_RIGHT = 5,
    SH_OTHER = 6,
};

// How "_position" places the window ("_typePos"); any other text is a
// fraction of the canvas.
enum KCPositionType : int32_t {
    POS_MIDDLE_SCREEN = 0,
    POS_IN_PIX = 1,
    POS_SCREEN_FRACTION = 2,
};

// Immediate treats the window as SH_MOMENTAL for one show or hide.
enum class KCShowMode : int32_t { Animated = 0, Immediate = 1 };

int32_t ParseShowType(const std::string& text);
int32_t ParsePositionType(const std::string& text);

// The design canvas (the application settings' size, 1024 x 768 without settings).
float WindowCanvasWidth();
float WindowCanvasHeight();

// One user callback of a window: a user value and a function; an unset
// function is skipped.
template <class Fn>
struct KCWindowHandler {
    std::intptr_t user = 0;
    Fn function = nullptr;

    void Set(std::intptr_t u, Fn f) {
        user = u;
        function = f;
    }
    // Calls object->Method (a member taking the handler's other arguments).
    template <auto Method, class T>
    void Bind(T* object) {
        const auto bound = KCBindMember<Fn, Method>(object);
        Set(bound.first, bound.second);
    }
    void Reset() { *this = KCWindowHandler(); }
    // Set with this object as its user value.
    bool BoundTo(const void* object) const { return function && user == reinterpret_cast<std::intptr_t>(object); }
    explicit operator bool() const { return function != nullptr; }
};

using KCWindowNotifyFn = void (*)(std::intptr_t user);
using KCWindowClickFn = void (*)(std::intptr_t user, int32_t id);
using KCWindowSoundFn = void (*)(std::intptr_t user, const std::string& sound);

class KCWindow {
public:
    // Update's answers.
    static constexpr int32_t kFinished = 0;
    static constexpr int32_t kRunning = 2;

    KCWindowManager* manager = nullptr;  // set by the manager that made the window
    KEL::KCGuiTree gui;
    KEL::KCGuiEvent* currentEvent = nullptr;  // the last input pass's answer
    std::unique_ptr<KEL::G_SPRITE> background;
    std::string name = "gWidnow";
    KEL::KS_TRANSFORM3_AUTO showStart;
    KEL::KS_TRANSFORM3_AUTO finalTransform;
    KEL::KS_TRANSFORM3_AUTO hideEnd;
    KEL::KCBotList windowBots;  // built from the bot definitions at each show
    // Tasks of widgets and subclasses: they get the pointer messages (47,
    // 48, 49; -109 takes the input) and are drawn after the widgets. A task
    // the window must not delete (a page grid held elsewhere) is added with
    // KCOwnership::NotOwned.
    KEL::KCBotList guiBots;
    KEL::KCBotList animationBots;  // the show and hide tasks
    int32_t openType = SH_MOVE_DOWN;
    int32_t closeType = SH_MOVE_DOWN;
    int32_t positionType = POS_MIDDLE_SCREEN;
    bool finished = false;
    bool modal = false;
    bool shown = false;
    bool prepared = false;
    bool animating = false;
    bool closeRequested = false;
    uint32_t layer = 0;
    float showTime = 0.5f;
    float hideTime = 0.5f;
    float showDelay = 0.0f;
    float hideDelay = 0.0f;
    KEL::KS_COLOR backgroundStart{0xFFFFFFFFu};
    KEL::KS_COLOR backgroundEnd{0xFFFFFFFFu};
    std::vector<KCPropertyMap> botDefinitions;
    std::map<int32_t, std::string> sounds;
    float secondAccumulator = 0.0f;

    KCWindowHandler<KCWindowClickFn> onClick;
    KCWindowHandler<KCWindowNotifyFn> onBeforeShow, onShowStarted, onShown;
    KCWindowHandler<KCWindowNotifyFn> onBeforeHide, onHideStarted, onHidden;
    KCWindowHandler<KCWindowNotifyFn> onDeactivated, onActivated;
    KCWindowHandler<KCWindowSoundFn> onClickSound;

    KCWindow();
    virtual ~KCWindow();
    KCWindow(const KCWindow&) = delete;
    KCWindow& operator=(const KCWindow&) = delete;

    // Where the window is now; the GUI root's transform hangs below it.
    KEL::KS_TRANSFORM3_AUTO& Transform() { return *m_transform; }

    // Reads the window element: attributes, OnLoad, "GUI", OnGuiLoaded,
    // "background", "bots", "sounds", then "settings" (or "SETTINGS") to
    // OnSettings. Answers 1 (0 for an empty node).
    int32_t Load(const pugi::xml_node& element);
    // Show start and hide end from the types; the window goes to the show start.
    void Layout();
    // Loads the widgets', background's and GUI tasks' resources once.
    void Prepare();
    // Back to unprepared: releases what Prepare loaded, OnClosed, then the
    // resource manager collects garbage.
    void Release();

    // Starts the show animation; nothing when shown, unless the window is
    // hiding: then the hide is dropped and the window shows again from
    // where it is.
    void Show(KCShowMode mode = KCShowMode::Animated);
    // Starts the hide animation; nothing when not shown or already hiding
    // (an immediate hide still cuts a running one short).
    void Hide(KCShowMode mode = KCShowMode::Animated);
    bool Showing() const { return m_phase == Phase::Showing; }
    bool Hiding() const { return m_phase == Phase::Hiding; }

    // 0 once the hide has ended (the manager takes the window off its
    // stack), otherwise 2.
    virtual int32_t Update();
    virtual void Render();
    // Non-zero when the press was taken: 1 for a widget event, -109 while
    // animating or when a GUI task took it.
    virtual int32_t OnPointerDown(int32_t button);
    // The widget event, a record of the window's own when a GUI task took
    // the release, or null.
    virtual KEL::KCGuiEvent* OnPointerUp(int32_t button);
    virtual KEL::KCGuiEvent* OnPointerMove();

    // The sound registered for a control id, or an empty text.
    std::string GetClickSound(int32_t id) const;
    // The widget of that id in the GUI tree (depth first), or null.
    KEL::KC_GUI_OBJECT* FindWidget(int32_t id) const;
    // The alpha of the whole widget tree (the fade's value function).
    void ApplyFadeAlpha(float alpha);

    virtual void Refresh() {}

    // Fires a notification callback when it is set.
    static void Notify(const KCWindowHandler<KCWindowNotifyFn>& handler) {
        if (handler.function) handler.function(handler.user);
    }

protected:
    virtual void OnLoad(const pugi::xml_node& element) { (void)element; }
    virtual void OnGuiLoaded(const pugi::xml_node& gui) { (void)gui; }
    virtual void OnSettings(const pugi::xml_node& settings) { (void)settings; }
    virtual void OnShowBegin() {}
    virtual void OnShowStarted() {}
    virtual void OnShown() {}
    virtual void OnHideBegin() {}
    virtual void OnHideStarted() {}
    virtual void OnHidden() {}

public:
    // Called by the manager's modality walk.
    virtual void OnDeactivated() {}
    virtual void OnActivated() {}

protected:
    virtual void OnPrepared() {}
    virtual void OnClosed() {}
    virtual void OnAfterRender() {}
    virtual void OnTick() {}
    virtual void OnSecond() {}
    // A widget of this id was clicked; every concrete window says what it does.
    virtual void OnCommand(int32_t id) = 0;

private:
    enum class Phase { Idle, Showing, Shown, Hiding };

    void OnShowDone();
    void OnHideDone();
    void BuildWindowBots();
    void ReadAttributes(const pugi::xml_node& element);
    void ReadBackground(const pugi::xml_node& node);
    // The window transform at the factors' place on the canvas.
    static void PlaceAtFactors(KEL::KS_TRANSFORM3_AUTO& t, float fx, float fy);

    std::unique_ptr<KEL::KS_TRANSFORM3_AUTO> m_transform;
    KCCallback m_showDone;  // user value: this window
    KCCallback m_hideDone;
    Phase m_phase = Phase::Idle;
    // A momental show keeps the window off the canvas until its delay ends.
    bool m_parked = false;
    // Answered when a GUI task took a release or a move that no widget did.
    KEL::KCGuiEvent m_takenByTask;
};
