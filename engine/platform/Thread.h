#pragma once
// Thread records and the sound lock.
//
// A KCThread is one started std::thread with its function, argument and an
// exit code that reads 259 (still active) while the function runs and the
// function's result afterwards. Threads are never killed: a thread is asked
// to stop (RequestStop) and joined; its function looks at
// KCThread::StopRequestedForCurrent() (or waits with WaitForStop) at points
// where stopping is safe, e.g. never while holding the sound lock.
//
// Every record is kept in one global list in start order; Remove deletes a
// record and takes it out of the list.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The one lock shared between threads: it guards the sound list and every
// OpenAL source and buffer. Re-entrant, so sound operations may nest.
using KCSoundLock = std::recursive_mutex;
extern KCSoundLock g_SoundLock;

class KCThread {
public:
    using Function = int (*)(void*);
    // The exit code while the function runs.
    static constexpr int kStillActive = 259;

    // Allocates a record, appends it to the global list and starts the thread
    // running function(argument); its result becomes the exit code. The
    // thread asks for a raised priority (best effort: ignored when refused).
    // When no thread can be made the record reads as ended with exit code -1.
    static KCThread* Start(Function function, void* argument);
    // Deletes the record and takes it out of the list (asking a thread that
    // still runs to stop and joining it first); nothing for a record that is
    // not listed (already removed).
    static void Remove(KCThread* record);
    // The records in start order (a copy, so callers may Remove while walking).
    static std::vector<KCThread*> List();
    // Asks every listed thread to stop, joins it and deletes the records.
    static void RemoveAll();

    // The record of the thread that calls this, or null on a thread not
    // started by KCThread (the main thread).
    static KCThread* Current();
    // True when the calling thread's record was asked to stop.
    static bool StopRequestedForCurrent();
    // Waits up to ms milliseconds of real time, ending early when the calling
    // thread is asked to stop: true when a stop is asked. Without a record
    // it just sleeps and answers false.
    static bool WaitForStopCurrent(uint32_t ms);

    void RequestStop();
    bool StopRequested() const { return m_stop.load(); }
    // Waits for the function to return; false when the thread cannot be
    // joined (never started, already joined, or called from itself).
    bool Join();
    // Asks the thread to stop, joins it and, when the first stop request
    // found it still running, records exitCode as its exit code (the code a
    // stopped thread ends with). True also for a thread already joined or
    // never made; false when called from the thread itself.
    bool Stop(int exitCode);

    int ExitCode() const { return m_exitCode.load(); }
    bool IsRunning() const { return m_exitCode.load() == kStillActive && !m_finished.load(); }
    bool HasFinished() const { return m_finished.load(); }
    std::thread::id Id() const { return m_id; }
    Function GetFunction() const { return m_function; }
    void* GetArgument() const { return m_argument; }

    ~KCThread();
    KCThread(const KCThread&) = delete;
    KCThread& operator=(const KCThread&) = delete;

private:
    KCThread(Function function, void* argument) : m_function(function), m_argument(argument) {}
    static void Entry(KCThread* self);

    Function m_function;
    void* m_argument;
    std::thread m_thread;
    std::thread::id m_id;
    std::atomic<int> m_exitCode{kStillActive};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_stop{false};
    // The first stop request came while the function still ran.
    std::atomic<bool> m_stoppedWhileRunning{false};
    std::mutex m_waitLock;
    std::condition_variable m_wake;
};
