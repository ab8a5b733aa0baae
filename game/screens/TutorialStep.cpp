/*
 * Runs a single tutorial step: it sends commands when it appears and leaves, watches what the
 * player does, and asks the manager for the next step once the awaited deed is done. What it
 * awaits comes from the finish element, either a set of cells to open or named actions. It listens
 * to the event bus only while showing, so its handlers judge moves made during its own time. A
 * move that does not fit is undone and, if the settings provide a picture, marked by a colour
 * flash. Delayed commands run in a task list of their own, which the pause events can stop.
 */
#include "game/screens/TutorialStep.h"

#include <algorithm>
#include <tuple>

#include "engine/core/Callback.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Image.h"
#include "engine/windows/WindowManager.h"
#include "game/app/PackCatalogue.h"
#include "game/gameplay/Element.h"
#include "game/gameplay/EventIds.h"
#include "game/gameplay/WindowNames.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/ScreenServices.h"
#include "game/screens/TutorialManager.h"

namespace {
// Reject sends this to take back the player's last move.
constexpr const char* kUndo = "gameplay::process::undo";

std::vector<gcWindow_TutorialStep::Message> ReadMessages(const pugi::xml_node& list) {
    std::vector<gcWindow_TutorialStep::Message> out;
    for (pugi::xml_node m = list.first_child(); m; m = m.next_sibling()) {
        // Comments and text between the elements are skipped. The tag name does not matter; a
        // missing delay counts as 0, which means send at once.
        if (m.type() != pugi::node_element) continue;
        out.push_back({m.attribute("value").as_string(""), m.attribute("delay").as_float(0.0f)});
    }
    return out;
}
}  // namespace

// ---- bots ----------------------------------------------------------------------

void gcBot_Message::OnStart() {
    if (m_manager) m_manager->SendCommand(m_command);
}

void gcBot_Message::Finish() {
    if (m_manager) m_manager->SendCommand(m_command);
    FireCompletion();
}

KEL::KS_COLORf gcBot_ColorLerp::Lerp(const KEL::KS_COLORf& from, const KEL::KS_COLORf& to, float factor) {
    // Factors outside 0 to 1 give the exact end colours. In between, each channel moves linearly:
    // red from 0.2 to 1.0 at factor 0.25 gives 0.4.
    if (factor <= 0.0f) return from;
    if (factor >= 1.0f) return to;
    return KEL::KS_COLORf(from.r + (to.r - from.r) * factor, from.g + (to.g - from.g) * factor,
                          from.b + (to.b - from.b) * factor, from.a + (to.a - from.a) * factor);
}

int32_t gcBot_ColorLerp::Update(float dt) {
    m_elapsed += dt;
    // A time of zero ends here on the first update, so the division below never sees it.
    if (m_elapsed >= m_time) {
        Finish();
        return KEL::kTaskDone;
    }
    if (m_function) m_function(m_user, Lerp(m_from, m_to, m_elapsed / m_time));
    return 0;
}

void gcBot_ColorLerp::Finish() {
    m_elapsed = m_time;
    // The exact end colour is set before completion fires, so a follow-up fade starts from where
    // this one stopped.
    if (m_function) m_function(m_user, m_to);
    FireCompletion();
}

// ---- step window -----------------------------------------------------------------

gcWindow_TutorialStep::gcWindow_TutorialStep(const gcScreenServices& services) : gcScreen(services) {
    // Registered now, heard only from the show's begin to the hide's end.
    RegisterHandler<&gcWindow_TutorialStep::OnFinishShown>(gcEventId::FinishShown, this);
    RegisterHandler<&gcWindow_TutorialStep::OnPause>(gcEventId::PauseRequested, this);
    RegisterHandler<&gcWindow_TutorialStep::OnResume>(gcEventId::ResumeRequested, this);
    RegisterHandler<&gcWindow_TutorialStep::OnBuy>(gcEventId::BuyRequested, this);
    RegisterHandler<&gcWindow_TutorialStep::OnSelectionCleared>(gcEventId::SelectionCleared, this);
    RegisterHandler<&gcWindow_TutorialStep::OnOpenFinishedRight>(gcEventId::OpenFinishedRight, this);
    RegisterHandler<&gcWindow_TutorialStep::OnOpenFinishedWrong>(gcEventId::OpenFinishedWrong, this);
    RegisterHandler<&gcWindow_TutorialStep::OnHintLaunched>(gcEventId::HintLaunched, this);
    RegisterHandler<&gcWindow_TutorialStep::OnHintApplied>(gcEventId::HintApplied, this);
    RegisterHandler<&gcWindow_TutorialStep::OnShopOpening>(gcEventId::ShopOpening, this);
    RegisterHandler<&gcWindow_TutorialStep::OnShopClosed>(gcEventId::ShopClosed, this);
}

gcWindow_TutorialStep::~gcWindow_TutorialStep() {
    if (KCEventBus* bus = GetEventBus()) bus->RemoveListener(this);
    // Steps go with their window manager: the manager must not keep it.
    gcTutorialManager& tutorial = Manager();
    // Either condition is enough. The second covers a step that is not current but whose window
    // manager the tutorial still points to.
    if (tutorial.CurrentStepWindow() == this || (manager && tutorial.Windows() == manager)) tutorial.Reset();
}

// A step made by Build has its manager set; one created otherwise falls back to the shared
// instance.
gcTutorialManager& gcWindow_TutorialStep::Manager() const {
    return m_manager ? *m_manager : gcTutorialManager::Instance();
}

KCEventBus* gcWindow_TutorialStep::Bus() const { return m_bus ? m_bus : Services().Bus(); }

void gcWindow_TutorialStep::Send(const std::string& command) const { Manager().SendCommand(command); }

bool gcWindow_TutorialStep::IsInStack() const {
    // A step without the setting is not stacked, and ShowStep opens it directly instead of
    // queueing it.
    return m_settings.Has("is_in_stack") && m_settings.GetInt("is_in_stack") != 0;
}

bool gcWindow_TutorialStep::HasAction(const std::string& action) const {
    return std::find(m_actions.begin(), m_actions.end(), action) != m_actions.end();
}

void gcWindow_TutorialStep::OnLoad(const pugi::xml_node& element) {
    m_start = ReadMessages(element.child("messages_start"));
    m_end = ReadMessages(element.child("messages_end"));
    const pugi::xml_node finish = element.child("finish");
    // Kept apart from the list itself, because an elements entry with no cells still means
    // something different from no entry at all.
    m_hasRequired = false;
    if (!finish) return;
    if (const pugi::xml_node cells = finish.child("elements")) {
        m_hasRequired = true;
        const std::string value = cells.attribute("value").as_string("");
        // An empty list asks for nothing: the first all-right move does.
        if (!value.empty()) m_required = SplitPoints(value);
    }
    for (pugi::xml_node a = finish.child("action"); a; a = a.next_sibling()) {
        if (a.type() != pugi::node_element) continue;
        m_actions.push_back(a.attribute("value").as_string(""));
    }
}

void gcWindow_TutorialStep::OnSettings(const pugi::xml_node& settings) {
    m_settings.LoadXml(settings);
    // Cleared first, so that leaving early below cannot keep a picture from earlier settings.
    m_errorPicture = nullptr;
    // Without all four settings there is no error picture: a rejected move
    // is only taken back.
    if (!m_settings.Has("error_time") || !m_settings.Has("error_color_start") || !m_settings.Has("error_color_end") ||
        !m_settings.Has("error_id"))
        return;
    m_errorTime = m_settings.GetFloat("error_time");
    // The colour is hex text in the order alpha, red, green, blue: "80FF0000" is half-transparent
    // red.
    m_errorStart = KEL::KS_COLORf::FromARGB(ParseHexUInt(m_settings.GetString("error_color_start")));
    m_errorEnd = KEL::KS_COLORf::FromARGB(ParseHexUInt(m_settings.GetString("error_color_end")));
    m_errorPicture = dynamic_cast<KEL::KC_GUI_IMAGE*>(FindWidget(m_settings.GetInt("error_id")));
    if (m_errorPicture) m_errorPicture->SetVisible(false);
}

void gcWindow_TutorialStep::SendStartMessages() {
    for (const Message& m : m_start) {
        // Only a delay of exactly 0 goes out within this call. The others wait in the step's task
        // list, where a pause holds them and Restart discards them.
        if (m.delay == 0.0f)
            Send(m.command);
        else
            m_stepTasks.Add(new gcBot_Message(m.delay, m.command, &Manager()));
    }
}

// The delays of end messages are ignored; all go out at once, in file order.
void gcWindow_TutorialStep::SendEndMessages() const {
    for (const Message& m : m_end) Send(m.command);
}

void gcWindow_TutorialStep::OnShowBegin() {
    if (KCEventBus* bus = Bus()) bus->AddListener(this);
    // Comes before the start messages, so a queued step is already current when the game receives
    // its commands.
    Manager().OnStepShowing(this);
    // Each show works on a fresh copy, since opened cells are struck off it and the window is
    // reused.
    m_working = m_required;
    if (m_errorPicture) m_errorPicture->SetVisible(false);
    SendStartMessages();
}

void gcWindow_TutorialStep::OnTick() { m_stepTasks.Tick(); }

void gcWindow_TutorialStep::OnHideBegin() {
    // A step on its way out hears nothing more: it must neither take back
    // a move meant for the next step nor lead on a second time.
    if (KCEventBus* bus = GetEventBus()) bus->RemoveListener(this);
    // The window is kept for later shows, so a pause met in this one must not hold back the
    // messages of the next.
    m_stepTasks.paused = false;
    SendEndMessages();
}

void gcWindow_TutorialStep::OnHidden() {
    if (KCEventBus* bus = GetEventBus()) bus->RemoveListener(this);
}

void gcWindow_TutorialStep::Restart() {
    // Delayed messages from the first run are dropped, or they would arrive among the new ones.
    // The end messages then undo the step's effects before the start messages set them up again.
    m_stepTasks.Clear();
    SendEndMessages();
    SendStartMessages();
}

// The manager does the moving: it hides this window, skips missing steps and only hides when no
// step is left.
void gcWindow_TutorialStep::NextStep() const {
    gcTutorialManager& manager = Manager();
    manager.ShowStep(manager.CurrentLevel(), static_cast<int32_t>(manager.CurrentStep()) + 1);
}

void gcWindow_TutorialStep::OnCommand(int32_t id) {
    // The Has test comes first, so a step without the setting matches no button id.
    if (m_settings.Has("button_next") && m_settings.GetInt("button_next") == id) {
        NextStep();
        return;
    }
    if (!m_settings.Has("button_start_game") || m_settings.GetInt("button_start_game") != id) return;
    // The tutorial is left only behind the fade: without it the button does
    // nothing (the fade transition itself would run the start at once).
    KCWindowManager* windows = manager ? manager : Manager().Windows();
    if (!windows || !windows->Find(gcWindowName::FadeTransition)) return;
    Services().Host().RunFadeTransition(KEL::BindClosure<&gcWindow_TutorialStep::StartFirstLevel>(this),
                                        gcFadeEnd::AfterWork);
}

// Starts the first level of the first pack in group 0. If the catalogue has none, nothing is
// started, but the tutorial is still left.
void gcWindow_TutorialStep::StartFirstLevel() {
    gcTutorialManager& tutorial = Manager();
    std::string first;
    if (const KCPackCatalogue* catalogue = tutorial.Catalogue()) {
        const KCPackCatalogue::Group& regular = catalogue->GetGroup(0);
        if (!regular.empty() && regular.front().LevelCount() > 0 && regular.front().LevelAt(0))
            first = regular.front().LevelAt(0)->Name();
    }
    if (!first.empty()) tutorial.StartLevel(first);
    tutorial.HideCurrentStep();
    tutorial.ClearCurrentLevel();
}

// ---- moves ---------------------------------------------------------------------

bool gcWindow_TutorialStep::RejectsMove(bool allRight) const {
    if (Manager().hintInFlight) return false;
    if (!allRight) return !m_actions.empty() || m_hasRequired;
    return !HasAction("level_did_complete") && !m_actions.empty();
}

void gcWindow_TutorialStep::OnOpenFinishedRight(const std::vector<gcElement*>* cells) {
    gcTutorialManager& manager = Manager();
    // The flag is read and cleared before any early return, so one hint excuses one finished move
    // and not the next.
    const bool hint = manager.hintInFlight;
    manager.hintInFlight = false;
    if (HasAction("level_did_complete")) return;
    if (!m_actions.empty()) {
        // A hint's cell is left standing in a step that waits for an action, but it does not lead
        // on from here.
        if (!hint) Reject();
        return;
    }
    if (!m_hasRequired) return;
    if (cells) {
        for (const gcElement* cell : *cells) {
            if (!cell) continue;
            // x is the column and y the row. If (2, 3) and (2, 4) are required, opening (2, 3)
            // leaves one and opening (2, 4) leads on. Cells not on the list are ignored.
            auto it = std::find_if(m_working.begin(), m_working.end(), [cell](const KEL::KS_POINT& p) {
                return p.x == cell->column && p.y == cell->row;
            });
            if (it != m_working.end()) m_working.erase(it);
        }
    }
    if (m_working.empty()) NextStep();
}

void gcWindow_TutorialStep::OnOpenFinishedWrong(const std::vector<gcElement*>*) {
    gcTutorialManager& manager = Manager();
    const bool hint = manager.hintInFlight;
    manager.hintInFlight = false;
    if (hint) return;
    // A step that asks for nothing lets wrong moves stand.
    if (!m_actions.empty() || m_hasRequired) Reject();
}

void gcWindow_TutorialStep::SetErrorColour(const KEL::KS_COLORf& colour) {
    if (m_errorPicture && m_errorPicture->animation) m_errorPicture->animation->SetColor(colour.ToARGB());
}

// The new task belongs to nobody yet; the caller has to add it to windowBots.
gcBot_ColorLerp* gcWindow_TutorialStep::ErrorFlash(const KEL::KS_COLORf& from, const KEL::KS_COLORf& to) {
    const auto set = KCBindMember<gcBot_ColorLerp::ValueFunction, &gcWindow_TutorialStep::SetErrorColour>(this);
    return new gcBot_ColorLerp(from, to, m_errorTime, set.first, set.second);
}

// The second half of the flash, run when the first completes. With an error time of 0.3 the whole
// flash lasts 0.6. No completion is set here, so it ends in the start colour.
void gcWindow_TutorialStep::FlashBack() { windowBots.Add(ErrorFlash(m_errorEnd, m_errorStart)); }

void gcWindow_TutorialStep::Reject() {
    // Sent before the picture is checked, so the move is taken back even in a step that has none.
    Send(kUndo);
    if (!m_errorPicture) return;
    m_errorPicture->SetVisible(true);
    // Set at once, or the picture would appear in its old colour until the task's first update.
    SetErrorColour(m_errorStart);
    gcBot_ColorLerp* flash = ErrorFlash(m_errorStart, m_errorEnd);
    std::tie(flash->completionUser, flash->completionFunction) =
        KCBindMember<KEL::KCBotFunction, &gcWindow_TutorialStep::FlashBack>(this);
    windowBots.Add(flash);
}

// ---- deeds ---------------------------------------------------------------------

void gcWindow_TutorialStep::OnFinishShown() {
    // Leading on waits for this event, not for the last right move, which OnOpenFinishedRight
    // passes over in such a step.
    if (HasAction("level_did_complete")) NextStep();
}
// Stops only the delayed messages; the error flash runs in windowBots and goes on.
void gcWindow_TutorialStep::OnPause() { m_stepTasks.paused = true; }
void gcWindow_TutorialStep::OnResume() { m_stepTasks.paused = false; }
void gcWindow_TutorialStep::OnBuy(std::string item) {
    // The action names the item as well: buying "hint" satisfies "buy::hint" and no other purchase
    // action.
    if (HasAction("buy::" + item)) NextStep();
}
void gcWindow_TutorialStep::OnSelectionCleared() {
    if (HasAction("use_reset")) NextStep();
}
// Held by the manager, not the step, so it stays valid if the tutorial moves to another step while
// the hint flies.
void gcWindow_TutorialStep::OnHintLaunched() { Manager().hintInFlight = true; }
void gcWindow_TutorialStep::OnHintApplied() {
    if (HasAction("use_hint")) NextStep();
}
// Opening and closing the shop are separate deeds, so one step can wait for the opening and the
// next for the closing.
void gcWindow_TutorialStep::OnShopOpening() {
    if (HasAction("use_store")) NextStep();
}
void gcWindow_TutorialStep::OnShopClosed() {
    if (HasAction("close_store")) NextStep();
}
