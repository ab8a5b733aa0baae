#include "engine/platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

KCSoundLock g_SoundLock;

namespace {

// The list is touched by the main thread only in normal use; the lock makes
// a misuse harmless instead of a data race.
std::mutex& ListLock() {
    static std::mutex lock;
    return lock;
}

std::vector<KCThread*>& ThreadList() {
    static std::vector<KCThread*> list;
    return list;
}

thread_local KCThread* t_current = nullptr;

// The closest Linux form of a raised thread priority: a lower nice value
// for this thread only. Unprivileged processes are refused; that is fine.
void RaisePriority() {
    const long tid = syscall(SYS_gettid);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice - 2);
}

}  // namespace

void KCThread::Entry(KCThread* self) {
    t_current = self;
    RaisePriority();
    const int result = self->m_function ? self->m_function(self->m_argument) : 0;
    self->m_exitCode.store(result);
    self->m_finished.store(true);
    t_current = nullptr;
}

KCThread* KCThread::Start(Function function, void* argument) {
    KCThread* record = new KCThread(function, argument);
    {
        std::lock_guard<std::mutex> lock(ListLock());
        ThreadList().push_back(record);
    }
    try {
        record->m_thread = std::thread(&KCThread::Entry, record);
        record->m_id = record->m_thread.get_id();
    } catch (const std::system_error&) {
        // No thread could be made (out of threads or memory): the record
        // reads as a thread that ended at once with -1, the code of a failed
        // query, so that its owner sees a failure instead of the program
        // ending on an uncaught exception.
        record->m_exitCode.store(-1);
        record->m_finished.store(true);
    }
    return record;
}

void KCThread::Remove(KCThread* record) {
    if (!record) return;
    KCThread* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(ListLock());
        auto& list = ThreadList();
        // By the record itself, not by thread id: the system reuses the ids
        // of threads that have ended, so an id may name an older record.
        auto it = std::find(list.begin(), list.end(), record);
        if (it == list.end()) return;
        found = *it;
        list.erase(it);
    }
    delete found;
}

std::vector<KCThread*> KCThread::List() {
    std::lock_guard<std::mutex> lock(ListLock());
    return ThreadList();
}

void KCThread::RemoveAll() {
    for (KCThread* t : List()) t->RequestStop();
    for (KCThread* t : List()) Remove(t);
}

KCThread* KCThread::Current() { return t_current; }

bool KCThread::StopRequestedForCurrent() { return t_current && t_current->StopRequested(); }

bool KCThread::WaitForStopCurrent(uint32_t ms) {
    KCThread* self = t_current;
    if (!self) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return false;
    }
    std::unique_lock<std::mutex> lock(self->m_waitLock);
    return self->m_wake.wait_for(lock, std::chrono::milliseconds(ms), [self] { return self->m_stop.load(); });
}

void KCThread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        if (!m_stop.load()) m_stoppedWhileRunning.store(!m_finished.load());
        m_stop.store(true);
    }
    m_wake.notify_all();
}

bool KCThread::Join() {
    if (!m_thread.joinable() || std::this_thread::get_id() == m_id) return false;
    m_thread.join();
    return true;
}

bool KCThread::Stop(int exitCode) {
    RequestStop();
    // A thread already joined, or never made, has stopped.
    if (m_thread.joinable() && !Join()) return false;
    if (m_stoppedWhileRunning.load()) m_exitCode.store(exitCode);
    return true;
}

KCThread::~KCThread() {
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_id) {
            m_thread.detach();
        } else {
            RequestStop();
            m_thread.join();
        }
    }
}
