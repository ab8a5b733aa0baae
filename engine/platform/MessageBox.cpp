#include "engine/platform/MessageBox.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/TextUtils.h"
#include "engine/platform/CloseSignals.h"
#include "engine/platform/MainWindow.h"

bool MessageBoxesAreHeadless() {
    if (std::getenv("VANTOR_HEADLESS")) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(display && *display) && !(wayland && *wayland);
}

namespace {

bool ShowWithSdl(const std::string& caption, const std::string& text, void* parent) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(),
                                    static_cast<SDL_Window*>(parent)) == 0;
}

// A box another thread handed over, and where it stands.
struct HandedOverBox {
    std::string caption, text;
    enum class State { Waiting, Taken, Done } state = State::Waiting;
    bool shown = false;
};

std::mutex g_lock;
std::condition_variable g_changed;
std::deque<std::shared_ptr<HandedOverBox>> g_boxes;
std::thread::id g_boxThread;  // the pumping thread, once known
std::atomic<KCMessageBoxPresenter> g_presenter{&ShowWithSdl};
std::atomic<int> g_handOverMs{3000};

void* ParentWindow() { return g_pMainWindow ? g_pMainWindow->GetHandle() : nullptr; }

// SDL shows a box in a process it forks from the thread that asks (on X11
// the child draws the box itself, on Wayland it runs zenity) and waits for
// it there. The child holds a copy of the game's X connection: if the game
// ended without ending the child (a kill -9, a crash, an exit on another
// thread), the box and the game's frozen window would stay on screen until
// someone clicked the box. So a child forked while its thread shows a box
// is killed when that thread dies. The thread cannot end before the box
// does (it waits for the child), so the signal comes only when the process
// ends. Other forks are left alone: xdg-open is started with posix_spawn
// (no fork handler runs) and is meant to outlive the game.
//
// The child may exec a dialog tool, so it starts as a program started from
// a shell would, as the opener does: no signal blocked (the game blocks the
// close signals for their watcher) and the write signals, which the game
// ignores, at their defaults (CloseSignals.h).
thread_local bool t_showingBox = false;
thread_local pid_t t_boxParent = 0;  // the process that shows the box

void TieABoxChildToItsParent() {
    if (!t_showingBox) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The game may have gone between the fork and the line above.
    if (getppid() != t_boxParent) _exit(1);
    ResetSignalsInAChild();
}

// The fork handler is there once per process; outside a box it does
// nothing.
void TieBoxChildrenToTheGame() {
    static const bool registered = pthread_atfork(nullptr, nullptr, &TieABoxChildToItsParent) == 0;
    (void)registered;
}

bool PresentTied(KCMessageBoxPresenter presenter, const std::string& caption, const std::string& text, void* parent) {
    TieBoxChildrenToTheGame();
    t_boxParent = getpid();
    t_showingBox = true;
    const bool shown = presenter(caption, text, parent);
    t_showingBox = false;
    return shown;
}

// A box that is up: the thread showing it, and the child processes that
// thread had before (only those started for the box are ended).
struct ShowingBox {
    pid_t thread;
    std::vector<pid_t> childrenBefore;
};
std::mutex g_showingLock;
std::list<ShowingBox> g_showing;
std::atomic<bool> g_closingForExit{false};

std::vector<pid_t> ChildrenOf(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/children");
    std::vector<pid_t> children;
    for (pid_t pid = 0; in >> pid;) children.push_back(pid);
    return children;
}

void EndShowingBoxes() {
    std::lock_guard<std::mutex> hold(g_showingLock);
    for (const ShowingBox& box : g_showing)
        for (pid_t child : ChildrenOf(box.thread))
            if (std::find(box.childrenBefore.begin(), box.childrenBefore.end(), child) == box.childrenBefore.end())
                kill(child, SIGKILL);  // a dialog tool may take SIGTERM
}

bool Present(const std::string& caption, const std::string& text, void* parent) {
    std::list<ShowingBox>::iterator mine;
    {
        std::lock_guard<std::mutex> hold(g_showingLock);
        if (g_closingForExit.load()) return false;
        const pid_t thread = gettid();
        mine = g_showing.insert(g_showing.end(), ShowingBox{thread, ChildrenOf(thread)});
    }
    const bool shown = PresentTied(g_presenter.load(), caption, text, parent);
    std::lock_guard<std::mutex> hold(g_showingLock);
    g_showing.erase(mine);
    return shown && !g_closingForExit.load();
}

// A box asked for and not answered yet, shown or waiting to be: its words
// go to standard error once, by the thread that asked for it once the box
// has ended without the player, or by the program's close
// (CloseMessageBoxesForExit) if that comes first, which may end the
// process before the asking thread gets back.
struct AskedBox {
    std::string caption, text;
    bool told = false;
};
std::mutex g_askedLock;
std::list<AskedBox> g_asked;

// "caption: text" on standard error: the box's own line breaks stay; every
// other control character is escaped (a caption or a text may quote a file
// name or a file's text).
void WriteOnStandardError(const std::string& caption, const std::string& text) {
    std::string shown;
    for (std::size_t from = 0, to; from <= text.size(); from = to + 1) {
        to = std::min(text.find('\n', from), text.size());
        if (from > 0) shown += '\n';
        shown += EscapedForLine(text.substr(from, to - from));
    }
    ErrorText(EscapedForLine(caption) + ": " + shown);
}

// Writes the box's words unless they were written; the lock is held while
// they are, so that the process does not end half way through them.
void Tell(AskedBox& box) {
    if (box.told) return;
    box.told = true;
    WriteOnStandardError(box.caption, box.text);
}

// Hands the box to the main thread and waits for its answer; false when the
// main thread did not take it in time (then it is no longer queued).
bool HandOver(const std::string& caption, const std::string& text, bool& shown) {
    auto box = std::make_shared<HandedOverBox>();
    box->caption = caption;
    box->text = text;
    std::unique_lock<std::mutex> hold(g_lock);
    g_boxes.push_back(box);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_handOverMs.load());
    while (box->state == HandedOverBox::State::Waiting)
        if (g_changed.wait_until(hold, deadline) == std::cv_status::timeout &&
            box->state == HandedOverBox::State::Waiting) {
            g_boxes.erase(std::find(g_boxes.begin(), g_boxes.end(), box));
            return false;
        }
    // Taken: the player may take a while to answer.
    g_changed.wait(hold, [&] { return box->state == HandedOverBox::State::Done; });
    shown = box->shown;
    return true;
}

}  // namespace

void CloseMessageBoxesForExit() {
    g_closingForExit.store(true);
    EndShowingBoxes();
    std::lock_guard<std::mutex> hold(g_askedLock);
    for (AskedBox& box : g_asked) Tell(box);
}

void SetMessageBoxPresenter(KCMessageBoxPresenter presenter) { g_presenter.store(presenter ? presenter : &ShowWithSdl); }

void SetMessageBoxHandOverTime(int milliseconds) { g_handOverMs.store(milliseconds > 0 ? milliseconds : 0); }

void RunHandedOverMessageBoxes() {
    for (;;) {
        std::shared_ptr<HandedOverBox> box;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_boxThread = std::this_thread::get_id();
            if (g_boxes.empty()) return;
            box = g_boxes.front();
            g_boxes.pop_front();
            box->state = HandedOverBox::State::Taken;
        }
        g_changed.notify_all();
        const bool shown = Present(box->caption, box->text, ParentWindow());
        {
            std::lock_guard<std::mutex> hold(g_lock);
            box->shown = shown;
            box->state = HandedOverBox::State::Done;
        }
        g_changed.notify_all();
    }
}

int ShowMessageBox(const std::string& caption, const std::string& text) {
    if (MessageBoxesAreHeadless()) {
        WriteOnStandardError(caption, text);
        return kMessageBoxOk;
    }
    std::list<AskedBox>::iterator asked;
    {
        std::lock_guard<std::mutex> hold(g_askedLock);
        asked = g_asked.insert(g_asked.end(), AskedBox {caption, text});
    }
    bool otherThread = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        otherThread = g_boxThread != std::thread::id() && g_boxThread != std::this_thread::get_id();
    }
    bool shown = false;
    bool closed = false;  // by the player
    if (otherThread && HandOver(caption, text, shown))
        closed = shown;
    else
        closed = Present(caption, text, otherThread ? nullptr : ParentWindow());
    std::lock_guard<std::mutex> hold(g_askedLock);
    if (!closed) Tell(*asked);
    g_asked.erase(asked);
    return closed ? kMessageBoxOk : kMessageBoxNotClosed;
}
