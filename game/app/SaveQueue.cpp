#include "game/app/SaveQueue.h"

#include <utility>

void gcSaveQueue::Add(const std::string& file, Save save) {
    std::lock_guard<std::mutex> hold(m_lock);
    File added;
    added.name = file;
    added.save = std::move(save);
    m_files.push_back(std::move(added));
}

gcSaveQueue::File* gcSaveQueue::Find(const std::string& name) {
    for (File& file : m_files)
        if (file.name == name) return &file;
    return nullptr;
}

const gcSaveQueue::File* gcSaveQueue::Find(const std::string& name) const {
    for (const File& file : m_files)
        if (file.name == name) return &file;
    return nullptr;
}

void gcSaveQueue::Request(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (File* file = Find(name)) ++file->asked;
}

void gcSaveQueue::RequestAll() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (File& file : m_files) ++file.asked;
}

bool gcSaveQueue::Waiting(const std::string& name) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const File* file = Find(name);
    return file && file->asked > file->started;
}

bool gcSaveQueue::Run(File& file, uint64_t asked, bool wait, std::unique_lock<std::mutex>& hold) {
    for (;;) {
        if (file.finished >= asked) return file.written;
        if (file.running) {
            // Its own save asking again cannot wait for itself: the request
            // stays for the next run.
            if (!wait || file.runner == std::this_thread::get_id()) return false;
            m_done.wait(hold);
            continue;
        }
        // Every request made so far is this save's: it takes the state now.
        file.running = true;
        file.runner = std::this_thread::get_id();
        file.started = file.asked;
        struct Ended {
            gcSaveQueue& queue;
            File& file;
            std::unique_lock<std::mutex>& hold;
            bool written = false;
            ~Ended() {
                hold.lock();
                file.running = false;
                file.runner = std::thread::id();
                file.finished = file.started;
                file.written = written;
                queue.m_done.notify_all();
            }
        } ended {*this, file, hold};
        hold.unlock();
        ended.written = file.save && file.save();
        return ended.written;
    }
}

// The walks below go by position, the size read under the lock each time:
// a save runs with the lock let go, and a file added meanwhile (which
// moves none of the others) would leave an iterator of the list dangling.
std::vector<std::string> gcSaveQueue::RunWaiting() {
    std::vector<std::string> written;
    std::unique_lock<std::mutex> hold(m_lock);
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        File& file = m_files[i];
        if (file.asked > file.started && !file.running && Run(file, file.asked, false, hold))
            written.push_back(file.name);
    }
    return written;
}

std::vector<std::string> gcSaveQueue::SaveAllNow() {
    std::vector<std::string> written;
    std::unique_lock<std::mutex> hold(m_lock);
    // The files there when it is called; one added while it runs is saved
    // when it is asked for.
    std::vector<uint64_t> asked;
    for (File& file : m_files) asked.push_back(++file.asked);
    for (std::size_t i = 0; i < asked.size(); ++i)
        if (Run(m_files[i], asked[i], true, hold)) written.push_back(m_files[i].name);
    return written;
}

bool gcSaveQueue::SaveNow(const std::string& name) {
    std::unique_lock<std::mutex> hold(m_lock);
    File* file = Find(name);
    return file && Run(*file, ++file->asked, true, hold);
}
