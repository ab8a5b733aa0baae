#include "engine/platform/CloseSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <thread>

#include "engine/platform/MessageBox.h"

namespace {

// Raised by the watcher thread, taken by the frame loop's message pump.
std::atomic<bool> g_pendingClose{false};

sigset_t CloseSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void Dispose(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// The second signal: the default action, as if nothing had been installed.
[[noreturn]] void EndTheDefaultWay(int signal) {
    Dispose(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::_Exit(128 + signal);
}

void Watch() {
    const sigset_t set = CloseSignalSet();
    bool closing = false;  // a first signal came
    for (;;) {
        int signal = -1;
        if (!closing) {
            signal = sigwaitinfo(&set, nullptr);
        } else {
            // Closing: boxes shown from now on are ended too, until the
            // process is gone (a box may be asked for just after a check).
            const timespec pause{0, 20 * 1000 * 1000};
            signal = sigtimedwait(&set, nullptr, &pause);
        }
        if (signal > 0) {
            if (closing) EndTheDefaultWay(signal);
            closing = true;
            g_pendingClose.store(true);
        }
        if (closing) CloseMessageBoxesForExit();
    }
}

}  // namespace

void IgnoreWriteSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kWriteSignals) Dispose(signal, SIG_IGN);
    });
}

void ResetSignalsInAChild() {
    for (const int signal : kWriteSignals) Dispose(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

void InstallCloseSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t set = CloseSignalSet();
        if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
        std::thread(&Watch).detach();
    });
}

bool TakeSignalledCloseRequest() { return g_pendingClose.exchange(false); }
