#pragma once
// The in-level controls around the board: the tool switch, the hint, pause
// and shop buttons and the reset-selection button. Each is a gcControl_Base
// with its own gameplay file, drawing, pointer reactions and text commands
// ("<name>::is_block::<bool>", "<name>::visible::<bool>", plus its own).
// A control tells the level what the player did through gcControl_Delegate
// and opens windows through gcControlWindows (the game's window manager,
// or a test's stand-in).
//
// Pointer answers: 0 not taken, KEL::kResultStop taken.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/Callback.h"
#include "engine/core/EventBus.h"
#include "engine/core/Results.h"
#include "engine/core/Values.h"
#include "engine/graphics/Animation.h"
#include "engine/graphics/Sprite.h"
#include "engine/gui/Buttons.h"
#include "engine/gui/GuiObject.h"
#include "engine/tasks/Task.h"
#include "game/gameplay/ElementType.h"
#include "game/gameplay/WindowNames.h"

class KCSoundBank;
class KCStringTable;
class gcElement;

namespace gcControlId {
enum Id : int32_t { CheckMode = 0, Hint = 1, Pause = 2, Store = 3, ResetSelection = 4, Count = 5 };
}  // namespace gcControlId

namespace gcControlAction {
enum Id : int32_t { ToolChanged = 0, ResetSelection = 4 };
}  // namespace gcControlAction

class gcControl_Delegate {
public:
    virtual ~gcControl_Delegate() = default;
    virtual void OnControlAction(int32_t /*action*/) {}
};

// The windows the controls open: "GP_Menu", "Shop", "GP_FeedBack_Reset".
class gcControlWindows {
public:
    using ShownFn = void (*)(std::intptr_t user);
    virtual ~gcControlWindows() = default;
    // Opens the window animated; false when no window has the name. The
    // shown function (may be null) runs once the window has finished showing.
    virtual bool Open(const std::string& name, ShownFn onShown = nullptr, std::intptr_t user = 0) = 0;
    virtual bool IsShown(const std::string& name) const = 0;
    // Starts the hide of the shown window and drops its shown function.
    virtual void HideShown(const std::string& name) = 0;
};

// Reads the gameplay file of a key and hands its first element to the
// reader; a missing or broken file is the fatal loading error "gameplay.<key>".
using gcControlFileReader =
    std::function<bool(const std::string& key, const std::function<bool(const pugi::xml_node&)>& read)>;

// What the controls use; any may be null / empty except readFile for Load.
struct gcControlServices {
    KCEventBus* bus = nullptr;
    gcControlFileReader readFile;
    KCStringTable* strings = nullptr;
    KCSoundBank* sounds = nullptr;
    gcControlWindows* windows = nullptr;
};

class gcControl_Base : public KEL::gListener {
public:
    gcControl_Base(const std::string& name, const gcControlServices& services);
    ~gcControl_Base() override;
    gcControl_Base(const gcControl_Base&) = delete;
    gcControl_Base& operator=(const gcControl_Base&) = delete;

    virtual bool Load() = 0;
    virtual void SetBlocked(bool blocked) { m_blocked = blocked; }
    virtual void Render();
    virtual int32_t Update() { return 0; }
    virtual int32_t OnPointerMove() { return 0; }
    virtual int32_t OnPointerUp(int32_t /*button*/) { return 0; }
    virtual int32_t OnPointerDown(int32_t /*button*/) { return 0; }
    // Position from the auto fractions of the design canvas (1024 x 768).
    virtual void UpdateLayout();
    virtual void LoadResources();
    virtual void ReleaseResources();
    virtual void OnCommand(const std::deque<std::string>& parts);
    // "a::b::c" split at every "::".
    virtual void OnCommandString(const std::string& command);
    virtual void Reset() {}

    // Reads "background" (a sprite on the control's transform) and
    // "TRANSFORM" (the control's place) of the file's root.
    void LoadBase(const pugi::xml_node& root);
    void AddDelegate(gcControl_Delegate* delegate);
    void Notify(int32_t action);

    const std::string& Name() const { return m_name; }
    bool Blocked() const { return m_blocked; }
    bool Visible() const { return m_visible; }
    bool ResourcesLoaded() const { return m_resourcesLoaded; }
    KEL::KS_TRANSFORM3_AUTO& Transform() { return m_transform; }
    KEL::G_SPRITE* Background() const { return m_background.get(); }
    const std::vector<gcControl_Delegate*>& Delegates() const { return m_delegates; }

protected:
    // Reads this control's file through the services; the reader runs on
    // the root element.
    bool ReadFile(const std::string& key, const std::function<bool(const pugi::xml_node&)>& read);
    void OnLevelStarted();

    gcControlServices m_services;
    std::string m_name;
    bool m_blocked = false;
    KEL::KS_TRANSFORM3_AUTO m_transform;
    std::unique_ptr<KEL::G_SPRITE> m_background;
    bool m_resourcesLoaded = false;
    bool m_visible = true;
    std::vector<gcControl_Delegate*> m_delegates;
};

// The tool switch: checked, the left button fills and the right one
// crosses; unchecked, the other way round.
class gcControl_CheckMode : public gcControl_Base {
public:
    explicit gcControl_CheckMode(const gcControlServices& services);
    ~gcControl_CheckMode() override;

    bool Load() override;
    void Render() override;
    int32_t Update() override;
    int32_t OnPointerDown(int32_t button) override;
    int32_t OnPointerUp(int32_t button) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void OnCommand(const std::deque<std::string>& parts) override;
    void OnCommandString(const std::string&) override {}
    void Reset() override;

    void SetTool(bool checked, bool instant);
    // True without a check box: the left button then always fills.
    bool IsFillChecked() const;
    KEL::KC_GUI_CHECKBOX_INTERFACE* CheckBox() const { return m_checkBox; }
    KEL::KCGuiTree& Tree() { return m_tree; }

private:
    int32_t Answer(KEL::KCGuiEvent* event);
    void SettleSwitch();

    bool m_loaded = false;
    bool m_widgetResources = false;
    KEL::KCGuiTree m_tree;
    KEL::KC_GUI_CHECKBOX_INTERFACE* m_checkBox = nullptr;
};

// Lights up when a selection begins on the board; a release over it while
// lit cancels the selection, while dark it opens "GP_FeedBack_Reset".
class gcControl_ButtonResetSelection : public gcControl_Base {
public:
    static constexpr const char* kFeedbackWindow = gcWindowName::FeedBackReset;

    explicit gcControl_ButtonResetSelection(const gcControlServices& services);
    ~gcControl_ButtonResetSelection() override;

    bool Load() override;
    void Render() override;
    int32_t Update() override;
    int32_t OnPointerMove() override;
    int32_t OnPointerUp(int32_t button) override;
    void LoadResources() override;
    void ReleaseResources() override;
    void OnCommand(const std::deque<std::string>& parts) override;
    void OnCommandString(const std::string&) override {}

    void Light();
    void SetHover(bool hover);
    void ResetAction();

    bool HasSprite() const { return m_hasSprite; }
    bool Lit() const { return m_lit; }
    bool Hover() const { return m_hover; }
    float Time() const { return m_time; }
    uint32_t BeginColor() const { return m_begin.ToARGB(); }
    uint32_t MidColor() const { return m_mid.ToARGB(); }
    uint32_t EndColor() const { return m_end.ToARGB(); }
    KEL::G_ANIMATION& Sprite() { return m_sprite; }
    KEL::KCBotList& Tasks() { return m_tasks; }

private:
    void OnSelectionBegun(gcElement* cell, GEElement::Type tool);
    bool PointerInside() const;
    void FadeTo(const KEL::KS_COLOR& color);
    void CloseFeedback();

    bool m_hasSprite = true;
    bool m_lit = false;
    bool m_hover = false;
    KEL::G_ANIMATION m_sprite;
    float m_time = 0.0f;
    KEL::KS_COLOR m_begin{0xFFFFFFFFu};
    KEL::KS_COLOR m_mid{0xFFFFFFFFu};
    KEL::KS_COLOR m_end{0xFFFFFFFFu};
    KEL::KCBotList m_tasks;  // last: its tasks point into the sprite
};

class gcGameplay;

// Spends one of the level's hints: slides out, and once out calls the hint
// function, which hands the new count back through SetCount.
class gcControl_ButtonHint : public gcControl_Base {
public:
    using HintFunction = std::function<void(gcGameplay*)>;

    gcControl_ButtonHint(const gcControlServices& services, gcGameplay* level, HintFunction hint);
    ~gcControl_ButtonHint() override;

    bool Load() override;
    void SetBlocked(bool blocked) override;
    void Render() override;
    int32_t Update() override;
    int32_t OnPointerDown(int32_t button) override;
    void LoadResources() override;
    void ReleaseResources() override;

    void SetCount(int32_t count);
    void Show();
    void Hide(bool spend);

    int32_t Count() const { return m_count; }
    float Speed() const { return m_speed; }
    const KEL::KS_VECTOR2& ShownPosition() const { return m_shown; }
    const KEL::KS_VECTOR2& HiddenPosition() const { return m_hidden; }
    KEL::G_SPRITE& ButtonSprite() { return m_button; }
    KEL::G_ANIMATION& HintPicture() { return m_picture; }
    KEL::KCBotList& Tasks() { return m_tasks; }

private:
    int32_t OnHiddenForHint();

    gcGameplay* m_level;
    HintFunction m_hint;
    KCCallback m_done;  // handed to the slide-out of a spend
    // Blocked only because no hint was left: hints given later (bought in
    // the shop) make it usable again; a block by command stays.
    bool m_blockedByHide = false;
    int32_t m_count = 0;
    float m_speed = 1.0f;
    KEL::KS_VECTOR2 m_shown;
    KEL::KS_VECTOR2 m_hidden;
    KEL::G_SPRITE m_button;
    KEL::G_ANIMATION m_picture;
    KEL::KCBotList m_tasks;  // last: its tasks point into the sprites
};

// A control around one push button read from the "BUTTON5" element of its
// file; the button hangs on the control's transform.
class gcControl_WidgetButton : public gcControl_Base {
public:
    using gcControl_Base::gcControl_Base;
    ~gcControl_WidgetButton() override;

    void ReleaseResources() override;
    KEL::KC_GUI_BUTTON5* Button() const { return m_button.get(); }

protected:
    // Replaces the button with the element's widget (none when it is no
    // push button).
    void ReadButton(const pugi::xml_node& element);
    // The button's resource walk, once per acquisition, after the background.
    void LoadButtonResources();

    std::unique_ptr<KEL::KC_GUI_BUTTON5> m_button;
};

// Opens the in-level menu "GP_Menu" on a click.
class gcControl_ButtonPause : public gcControl_WidgetButton {
public:
    static constexpr const char* kMenuWindow = gcWindowName::GameMenu;

    explicit gcControl_ButtonPause(const gcControlServices& services);

    bool Load() override;
    void Render() override;
    int32_t Update() override;
    int32_t OnPointerMove() override;
    int32_t OnPointerUp(int32_t button) override;
    int32_t OnPointerDown(int32_t button) override;
    void LoadResources() override { LoadButtonResources(); }
};

// Shown while the level has no hints left; a press opens "Shop".
class gcControl_ButtonStore : public gcControl_WidgetButton {
public:
    static constexpr const char* kShopWindow = gcWindowName::Shop;

    explicit gcControl_ButtonStore(const gcControlServices& services);
    ~gcControl_ButtonStore() override;

    bool Load() override;
    void Render() override;
    int32_t Update() override;
    int32_t OnPointerMove() override;
    int32_t OnPointerUp(int32_t button) override;
    int32_t OnPointerDown(int32_t button) override;
    void LoadResources() override;

    void SetCount(uint32_t count);
    void Show();
    void Hide();

    uint32_t Count() const { return m_count; }
    const KEL::KS_VECTOR2& ShownPosition() const { return m_shown; }
    const KEL::KS_VECTOR2& HiddenPosition() const { return m_hidden; }
    KEL::KCBotList& Tasks() { return m_tasks; }

private:
    bool Reactive() const { return !m_blocked && m_count == 0 && m_button; }
    void SlideTo(const KEL::KS_VECTOR2& to);

    uint32_t m_count = 0;
    float m_speed = 1.0f;
    KEL::KS_VECTOR2 m_shown;
    KEL::KS_VECTOR2 m_hidden;
    KEL::KCBotList m_tasks;  // last: its tasks point into the button
};
