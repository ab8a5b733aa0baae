#pragma once
// gcWindow_TutorialStep: one step of a tutorial level, made once from its
// step file. On screen it is an ordinary window; behind it, it scripts the
// level in play: commands when it is shown and hidden, and the game events
// it hears while shown decide whether the player did what the step asks
// (open given cells, finish the level, use the reset, the hint or the shop,
// buy an item). A move the step does not allow is taken back at once and
// its error picture flashes.
//
// The step joins the event bus only while it is shown, so steps that are
// not on screen never react to the level (nor to ordinary levels).
//
// A level's steps must each get their turn while the level is in play: no
// step before the last may finish the picture, and none may ask for a cell
// an earlier one opened (it could never be opened again).
// tools/levels/check_levels.py plays the shipped steps to hold them to it.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/EventBus.h"
#include "engine/core/Property.h"
#include "engine/core/Values.h"
#include "engine/tasks/Bot.h"
#include "engine/windows/Window.h"
#include "game/screens/ScreenServices.h"

class gcElement;
class gcTutorialManager;
class KCEventBus;
namespace KEL {
class KC_GUI_IMAGE;
}

// Sends its command after its delay.
class gcBot_Message : public KEL::KCBot {
public:
    gcBot_Message(float delay, std::string command, const gcTutorialManager* manager)
        : KCBot(delay), m_command(std::move(command)), m_manager(manager) {}
    void OnStart() override;
    int32_t Update(float) override { return KEL::kTaskDone; }
    void Finish() override;
    const std::string& Command() const { return m_command; }

private:
    std::string m_command;
    const gcTutorialManager* m_manager;
};

// A colour from one end to the other over a time, handed to a function.
class gcBot_ColorLerp : public KEL::KCBot {
public:
    using ValueFunction = void (*)(std::intptr_t user, const KEL::KS_COLORf& value);
    gcBot_ColorLerp(const KEL::KS_COLORf& from, const KEL::KS_COLORf& to, float time, std::intptr_t user,
                    ValueFunction function)
        : KCBot(0.0f), m_from(from), m_to(to), m_time(time), m_user(user), m_function(function) {}
    int32_t Update(float dt) override;
    void Finish() override;
    static KEL::KS_COLORf Lerp(const KEL::KS_COLORf& from, const KEL::KS_COLORf& to, float factor);

private:
    KEL::KS_COLORf m_from, m_to;
    float m_time = 0.0f;
    float m_elapsed = 0.0f;
    std::intptr_t m_user = 0;
    ValueFunction m_function = nullptr;
};

class gcWindow_TutorialStep : public KCWindow, public gcScreen, public KEL::gListener {
public:
    struct Message {
        std::string command;
        float delay = 0.0f;
    };

    explicit gcWindow_TutorialStep(const gcScreenServices& services);
    ~gcWindow_TutorialStep() override;

    // The manager asks for the step on screen again: waiting start messages
    // are dropped, the end messages and then the start messages are sent.
    void Restart();
    bool IsInStack() const;
    // Would a finished move be rejected (taken back)? Decided before the
    // level's win and loss rules see the move.
    bool RejectsMove(bool allRight) const;

    // The manager and the bus this step uses (by default the manager
    // instance and the bus of the step's services).
    void SetManager(gcTutorialManager* manager) { m_manager = manager; }
    void SetEventBus(KCEventBus* bus) { m_bus = bus; }

    const KCPropertyMap& Settings() const { return m_settings; }
    const std::vector<Message>& StartMessages() const { return m_start; }
    const std::vector<Message>& EndMessages() const { return m_end; }
    const std::vector<std::string>& Actions() const { return m_actions; }
    const std::vector<KEL::KS_POINT>& RequiredCells() const { return m_required; }
    const std::vector<KEL::KS_POINT>& WorkingCells() const { return m_working; }
    bool HasRequiredCells() const { return m_hasRequired; }
    KEL::KC_GUI_IMAGE* ErrorPicture() const { return m_errorPicture; }
    KEL::KCBotList& StepTasks() { return m_stepTasks; }

protected:
    void OnLoad(const pugi::xml_node& element) override;
    void OnSettings(const pugi::xml_node& settings) override;
    void OnShowBegin() override;
    void OnHideBegin() override;
    void OnHidden() override;
    void OnTick() override;
    void OnCommand(int32_t id) override;

private:
    gcTutorialManager& Manager() const;
    KCEventBus* Bus() const;
    void Send(const std::string& command) const;
    void SendStartMessages();
    void SendEndMessages() const;
    void NextStep() const;
    bool HasAction(const std::string& action) const;
    void Reject();
    void StartFirstLevel();
    void SetErrorColour(const KEL::KS_COLORf& colour);
    // The error picture's colour carried from one end to the other.
    gcBot_ColorLerp* ErrorFlash(const KEL::KS_COLORf& from, const KEL::KS_COLORf& to);
    void FlashBack();

    // Event handlers.
    void OnFinishShown();
    void OnPause();
    void OnResume();
    void OnBuy(std::string item);
    void OnSelectionCleared();
    void OnOpenFinishedRight(const std::vector<gcElement*>* cells);
    void OnOpenFinishedWrong(const std::vector<gcElement*>* cells);
    void OnHintLaunched();
    void OnHintApplied();
    void OnShopOpening();
    void OnShopClosed();

    KCPropertyMap m_settings;
    KEL::KCBotList m_stepTasks;
    std::vector<Message> m_start;
    std::vector<Message> m_end;
    bool m_hasRequired = false;
    std::vector<KEL::KS_POINT> m_required;
    std::vector<KEL::KS_POINT> m_working;
    std::vector<std::string> m_actions;
    KEL::KC_GUI_IMAGE* m_errorPicture = nullptr;
    float m_errorTime = 0.0f;
    KEL::KS_COLORf m_errorStart, m_errorEnd;
    gcTutorialManager* m_manager = nullptr;
    KCEventBus* m_bus = nullptr;
};
