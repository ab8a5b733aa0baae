/*
 * Builds the list of step windows for each tutorial level and moves the game through them one at a
 * time. Build filters the step files by edition, has the window manager create the windows, and
 * stores their names by level. ShowStep then finds a window by level and index and either opens it
 * directly or puts it in the window queue. A queued step is only pending until it reports through
 * OnStepShowing that it is opening. Commands from the steps go to a sink if one is set, otherwise
 * to the game.
 */
#include "game/screens/TutorialManager.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/engine/GameContext.h"
#include "engine/windows/WindowManager.h"
#include "game/app/PackCatalogue.h"
#include "game/screens/GameWindowFactory.h"
#include "game/screens/TutorialStep.h"

gcTutorialManager& gcTutorialManager::Instance() {
    static gcTutorialManager manager;
    return manager;
}

std::vector<std::string> gcTutorialManager::FilterStepFiles(const std::vector<std::string>& files,
                                                            const std::string& postfix) {
    std::vector<std::string> kept;
    for (const std::string& file : files) {
        const std::size_t underscore = file.find('_');
        if (underscore == std::string::npos) {
            kept.push_back(file);
            continue;
        }
        // The postfix includes its underscore. In "step1_hd.xml" the part from index 5 up to the
        // dot at index 8 is "_hd", so the postfix "_hd" keeps the file and "_sd" drops it.
        const std::size_t dot = file.find('.');
        // A "." before the "_" leaves no postfix part at all.
        if (dot == std::string::npos || dot < underscore) continue;
        if (file.compare(underscore, dot - underscore, postfix) == 0 && dot - underscore == postfix.size())
            kept.push_back(file);
    }
    return kept;
}

std::vector<std::string> gcTutorialManager::StepFilesOf(const std::vector<std::string>& resources,
                                                        const std::string& postfix) {
    // "folder file": the bare file name follows the last blank.
    std::vector<std::pair<std::string, std::string>> xml;  // bare name, resource
    for (const std::string& resource : resources) {
        const std::size_t blank = resource.rfind(' ');
        const std::string bare = blank == std::string::npos ? resource : resource.substr(blank + 1);
        // The size test drops a name that is nothing but the extension.
        if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".xml") == 0) xml.emplace_back(bare, resource);
    }
    // The order is by text, so "step10.xml" comes before "step2.xml". Equal bare names are ordered
    // by their full resource name.
    std::sort(xml.begin(), xml.end());
    std::vector<std::string> bare;
    for (const auto& entry : xml) bare.push_back(entry.first);
    const std::vector<std::string> kept = FilterStepFiles(bare, postfix);
    std::vector<std::string> out;
    // The filter keeps the order, so one forward walk pairs each kept name with its resource.
    // Moving on after a match gives two equal bare names two different resources.
    std::size_t next = 0;
    for (const std::string& name : kept) {
        while (next < xml.size() && xml[next].first != name) ++next;
        if (next < xml.size()) out.push_back(xml[next++].second);
    }
    return out;
}

int32_t gcTutorialManager::Build(const KCPackCatalogue& catalogue, KCWindowManager& windows,
                                 const std::string& postfix) {
    m_windows = &windows;
    m_catalogue = &catalogue;
    for (const KCPack& pack : catalogue.GetGroup(1)) {
        for (std::size_t i = 0; i < pack.LevelCount(); ++i) {
            const KCLevel* level = pack.LevelAt(i);
            if (!level) continue;
            std::vector<std::string> names;
            for (const std::string& file : StepFilesOf(level->tutorialSteps, postfix)) {
                KCWindow* w = windows.CreateFromFile(file);
                // A file that yields no window is left out of the list, so later steps move up by
                // one index.
                if (!w) continue;
                if (auto* step = dynamic_cast<gcWindow_TutorialStep*>(w)) step->SetManager(this);
                names.push_back(w->name);
            }
            AddSteps(level->Name(), std::move(names));
        }
    }
    return 1;
}

void gcTutorialManager::AddSteps(const std::string& level, std::vector<std::string> names) {
    // A level without steps gets no entry, which ShowStep treats like an index past the end.
    // emplace leaves an existing list untouched.
    if (!names.empty()) m_steps.emplace(level, std::move(names));
}

void gcTutorialManager::Build(const std::string& postfix) {
    KCGameContext* context = m_context;
    if (!VANTOR_ASSERT(context && m_game, "the root gives the tutorial its context and game")) return;
    if (!context->packCatalogue) return;
    Build(*context->packCatalogue, m_game->Windows(), postfix);
}

// Takes a waiting step out of the window queue and forgets it, so that it cannot open later and
// become current.
void gcTutorialManager::DropPending() {
    if (!m_pending.window) return;
    if (m_windows) {
        auto& queue = m_windows->queue;
        // The front of the queue is already open; only a waiting entry goes.
        for (std::size_t i = 1; i < queue.size(); ++i) {
            if (queue[i] == m_pending.window) {
                queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    m_pending = Pending();
}

// Level and index are kept, so Restarted can still begin the same level again after its last step
// is gone.
void gcTutorialManager::HideCurrentStep() {
    DropPending();
    if (m_currentWindow && m_windows) {
        if (KCWindow* shown = m_windows->FindShown(m_currentWindow->name)) shown->Hide(KCShowMode::Immediate);
    }
    m_currentWindow = nullptr;
}

void gcTutorialManager::ShowStep(const std::string& level, int32_t index) {
    auto it = m_steps.find(level);
    if (it == m_steps.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size() || !m_windows) {
        HideCurrentStep();
        return;
    }
    const std::string& name = it->second[static_cast<std::size_t>(index)];
    KCWindow* w = m_windows->Find(name);
    // A step window that is not there is skipped: past it, as if done.
    if (!w) {
        // The missing step is recorded as current before going on. With three names and the second
        // missing, index 1 leads to index 2; the range check above ends the recursion.
        HideCurrentStep();
        m_currentLevel = level;
        m_currentStep = static_cast<uint32_t>(index);
        ShowStep(level, index + 1);
        return;
    }
    auto* step = dynamic_cast<gcWindow_TutorialStep*>(w);
    // The wanted window is already current, so it is restarted in place instead of being hidden
    // and opened again. The index may still change if the same window is listed twice.
    if (w == m_currentWindow) {
        DropPending();
        if (step) step->Restart();
        m_currentLevel = level;
        m_currentStep = static_cast<uint32_t>(index);
        return;
    }
    HideCurrentStep();
    if (step && step->IsInStack()) {
        // Must be set before Enqueue: the window may open during that call, and OnStepShowing
        // recognises it only by this entry.
        m_pending = Pending{w, level, static_cast<uint32_t>(index)};
        m_windows->Enqueue(name);
        // Opened at once when the queue was empty (OnStepShowing made it
        // current); otherwise it waits its turn.
        return;
    }
    // Made current before Open; OnStepShowing then finds nothing pending and changes nothing.
    m_currentWindow = w;
    m_currentLevel = level;
    m_currentStep = static_cast<uint32_t>(index);
    m_windows->Open(name, KCShowMode::Animated);
}

void gcTutorialManager::OnStepShowing(KCWindow* step) {
    if (!step || step != m_pending.window) return;
    m_currentWindow = step;
    m_currentLevel = m_pending.level;
    m_currentStep = m_pending.step;
    m_pending = Pending();
}

void gcTutorialManager::LevelClosed() {
    HideCurrentStep();
    m_currentLevel.clear();
}

// With no current step the cast gives null and the move is allowed. A step that is current but not
// shown rejects nothing either.
bool gcTutorialManager::RejectsMove(bool allRight) const {
    const auto* step = dynamic_cast<const gcWindow_TutorialStep*>(m_currentWindow);
    return step && step->shown && step->RejectsMove(allRight);
}

void gcTutorialManager::SendCommand(const std::string& command) const {
    if (m_commandSink) {
        m_commandSink(command);
        return;
    }
    if (VANTOR_ASSERT(m_game, "a tutorial without sinks sends to its game")) m_game->OnCommand(command);
}

void gcTutorialManager::StartLevel(const std::string& level) const {
    if (m_levelStarter) {
        m_levelStarter(level);
        return;
    }
    if (VANTOR_ASSERT(m_game, "a tutorial without sinks starts levels in its game")) m_game->StartLevel(level);
}

// Context, game and both sinks survive, so Build can run again without being wired up anew.
void gcTutorialManager::Reset() {
    m_windows = nullptr;
    m_currentWindow = nullptr;
    m_steps.clear();
    m_currentLevel.clear();
    m_currentStep = 0;
    m_catalogue = nullptr;
    m_pending = Pending();
    hintInFlight = false;
}

// A window of another type can still be listed as a step, but it has no messages, move rules or
// stacking.
void gcRegisterTutorialWindows(WindowCreatorMap& windows, gcScreenServices& services) {
    windows.Register<gcWindow_TutorialStep>("TWindow_TutorialStep", services);
}
