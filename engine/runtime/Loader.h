#pragma once
// KC_LOADER: base of a loading screen. It runs one work function on a second
// thread while the main thread keeps updating and drawing the screen; the
// work function raises the progress (100 or more = finished) and reports
// success or failure through its result, the thread's exit code.
//
// Who ends the work: a loader is owned through KCLoaderPtr (made with
// KCMakeLoader), whose deleter runs the non-virtual Finish, joining the work
// thread, before any destructor starts. The work uses the subclass's
// members, so waiting in the base's destructor would be too late: those
// members are gone by then. `delete` on a loader does not compile.
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

class KCThread;

namespace KEL {

class KC_LOADER {
public:
    using ThreadFunction = int32_t (*)(KC_LOADER* loader);

    // Percent, written by the work thread and read by the main thread.
    std::atomic<int32_t> progress{0};
    // The work; set by the subclass's constructor.
    ThreadFunction threadFunction = nullptr;
    // The running or finished work thread; null until started.
    KCThread* threadRecord = nullptr;

    KC_LOADER() = default;
    // Finishes as a last resort (a loader that lived in a scope of its own);
    // an owned loader has finished before any destructor runs.
    virtual ~KC_LOADER();
    KC_LOADER(const KC_LOADER&) = delete;
    KC_LOADER& operator=(const KC_LOADER&) = delete;

    // Starts the work thread (raised priority) with this loader as argument.
    virtual void Start();
    virtual bool IsFinished() const { return progress.load() >= 100; }
    virtual void Draw() = 0;
    virtual void Update() = 0;

    // The work thread was started and its function has returned.
    bool WorkEnded() const;
    // Blocks until the work function has returned (nothing when not started).
    void WaitForWork();
    // 0 before Start, 259 while the work runs, the work's result afterwards.
    int32_t ExitCode() const;
    // Waits for a started work function to return, frees its record and
    // stops being the current loader. Harmless to call twice.
    void Finish();

    struct Deleter {
        void operator()(KC_LOADER* loader) const;
    };
    // For KCMakeLoader, which hands the loader to its owner at once.
    template <class T, class... Args>
    static T* CreateOwned(Args&&... args) {
        return new T(std::forward<Args>(args)...);
    }

protected:
    // Only the owner's deleter deletes a loader, after Finish.
    static void operator delete(void* p) { ::operator delete(p); }
};

template <class T>
using KCLoaderPtr = std::unique_ptr<T, KC_LOADER::Deleter>;

template <class T, class... Args>
KCLoaderPtr<T> KCMakeLoader(Args&&... args) {
    return KCLoaderPtr<T>(KC_LOADER::CreateOwned<T>(std::forward<Args>(args)...));
}

// The application's current loader (set by the game while it loads).
extern KC_LOADER* g_pCurrentLoader;

}  // namespace KEL

// About the current loader's work thread: 0 when there is no loader or it
// was not started, 259 while the work runs, the work's result afterwards.
int32_t GetLoaderExitCode();
