#pragma once
// gcSaveQueue: when the game's files are saved. Saves asked for while one
// of the same file waits or runs merge into one: a file has at most one
// save running and at most one waiting after it, whatever the number of
// requests, and each save takes the state as it is when it starts, so the
// latest state is the one written. A burst of requests (the focus losses a
// window manager sends, queued behind a long save) thus costs one write,
// and a close waits for at most one save of each file.
//
// Threads: any thread may add, ask and run, also while saves run (a file
// added then waits for a request, as every file does; a SaveAllNow
// running covers the files there when it was called). A file's save runs
// on one thread at a time; a thread that wants it while another runs it
// waits for that one and then for the one that takes its request, never
// writing twice what one save covers. A save asked for from inside its own save (on the
// same thread) is left waiting for the next run.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class gcSaveQueue {
public:
    // Takes the file's state as it is now and writes it; true when written.
    using Save = std::function<bool()>;

    // Names a file and how it is saved; files are run in the order added.
    // Any time, also from inside a save.
    void Add(const std::string& file, Save save);

    // Asks for a save of the file (of every file), to run at the next
    // RunWaiting or SaveNow; one already waiting takes it.
    void Request(const std::string& file);
    void RequestAll();

    // Runs the waiting save of each file whose save no other thread is
    // running (that one stays waiting, so a frame never waits); answers the
    // files written.
    std::vector<std::string> RunWaiting();
    // Saves every file now, each request waiting for it included: a save
    // another thread is running is waited for first, and a save that
    // started after this call was made counts as this one. Answers the
    // files written.
    std::vector<std::string> SaveAllNow();
    // The same for one file; true when the save that covers this call wrote.
    bool SaveNow(const std::string& file);

    bool Waiting(const std::string& file) const;

private:
    struct File {
        std::string name;
        Save save;
        uint64_t asked = 0;     // requests made (the last one's number)
        uint64_t started = 0;   // the requests the running or last save covers
        uint64_t finished = 0;  // the requests the last finished save covered
        bool running = false;
        bool written = false;  // the last finished save's answer
        std::thread::id runner;
    };
    File* Find(const std::string& name);
    const File* Find(const std::string& name) const;
    // Runs file's save until request number asked is covered; wait: also
    // when another thread runs it. False when it was not written.
    bool Run(File& file, uint64_t asked, bool wait, std::unique_lock<std::mutex>& hold);

    mutable std::mutex m_lock;
    std::condition_variable m_done;
    std::deque<File> m_files;  // a file stays where it is while its save runs
};
