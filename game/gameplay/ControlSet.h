#pragma once
// gcControlSet: the five in-level controls of the level in play, in key
// order (tool switch, hint, pause, shop, reset selection). It fans frame
// steps, pointer events, resource requests and "control::..." commands out
// to them, answers the level's questions (the tool switch's state) and hands
// them the level's hint count. Built on a level, it installs itself into the
// level's controls seam and tells the level what the player did.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "game/gameplay/Controls.h"
#include "game/gameplay/GameplayHost.h"

class KCWindowManager;
class gcGameplay;

// The window manager behind the controls' window seam.
class gcControlWindowManager : public gcControlWindows {
public:
    explicit gcControlWindowManager(KCWindowManager& manager) : m_manager(manager) {}
    bool Open(const std::string& name, ShownFn onShown = nullptr, std::intptr_t user = 0) override;
    bool IsShown(const std::string& name) const override;
    void HideShown(const std::string& name) override;

private:
    KCWindowManager& m_manager;
};

class gcControlSet : public gcGameplayControls {
public:
    // Without a hint function the level's own hint (gcGameplay::UseHint).
    gcControlSet(gcGameplay& level, const gcControlServices& services,
                 gcControl_ButtonHint::HintFunction hint = gcControl_ButtonHint::HintFunction());
    // Takes itself out of the level's seam; the level must still exist.
    ~gcControlSet() override;
    gcControlSet(const gcControlSet&) = delete;
    gcControlSet& operator=(const gcControlSet&) = delete;

    // False as soon as one control's Load answers false.
    bool Load();
    // The first non-zero answer ends each of these walks.
    int32_t UpdateControls();
    int32_t PointerDown(int32_t button);
    int32_t PointerUp(int32_t button);

    // gcGameplayControls
    void LoadResources() override;
    void ReleaseResources() override;
    void Update() override { UpdateControls(); }
    void Render() override;
    void OnPointerDown(int32_t button) override { PointerDown(button); }
    void OnPointerUp(int32_t button) override { PointerUp(button); }
    void OnPointerMove() override;
    // The parts after "control": "is_block::<bool>" for all, or
    // "<name>::..." for the named control.
    void OnCommand(const std::deque<std::string>& parts) override;
    void SetHintCount(int32_t count) override;
    bool IsFillChecked() const override;

    void AddDelegate(gcControl_Delegate* delegate);

    gcControl_Base* Control(int32_t id) const;
    gcControl_CheckMode& CheckMode() const { return *m_checkMode; }
    gcControl_ButtonHint& Hint() const { return *m_hint; }
    gcControl_ButtonPause& Pause() const { return *m_pause; }
    gcControl_ButtonStore& Store() const { return *m_store; }
    gcControl_ButtonResetSelection& ResetSelection() const { return *m_resetSelection; }

private:
    // The level as the controls' delegate.
    class LevelDelegate : public gcControl_Delegate {
    public:
        explicit LevelDelegate(gcGameplay& level) : m_level(level) {}
        void OnControlAction(int32_t action) override;

    private:
        gcGameplay& m_level;
    };

    gcGameplay& m_level;
    std::array<std::unique_ptr<gcControl_Base>, gcControlId::Count> m_controls;
    gcControl_CheckMode* m_checkMode = nullptr;
    gcControl_ButtonHint* m_hint = nullptr;
    gcControl_ButtonPause* m_pause = nullptr;
    gcControl_ButtonStore* m_store = nullptr;
    gcControl_ButtonResetSelection* m_resetSelection = nullptr;
    LevelDelegate m_levelDelegate;
};
