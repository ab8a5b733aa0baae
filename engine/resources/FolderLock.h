#pragma once
// One process at a time in a folder of the user's files: two games saving
// the same profiles would each write over the other's changes. The hold is
// an advisory lock (flock) on the file "lock" in the folder, which belongs
// to the file's open description: the system drops it when the description
// closes, which it does when the holding process ends, however it ends, so
// a crash or a kill never leaves the folder held.
//
// Because the lock belongs to the description, a second holder in the same
// process is refused like another process, and opening and closing the
// file elsewhere drops nothing. No other process ever shares the hold: the
// file is opened close-on-exec, so a launched program (a browser through
// xdg-open) does not keep it, and a child forked without exec (SDL shows
// each message box from one) lets go of its copy at once, so that a box
// left on the screen by a killed game does not keep the folder held. The
// file is opened for reading only, so the hold never keeps its file system
// from being made read-only.
//
// The file is the game's own: it is never made or opened through a link
// (one under its name would make a file wherever it leads), and nothing
// but a regular file is opened (a FIFO would hold the start in open()).
// Either is left as it is, said in one line, and counts as a folder that
// cannot be locked.
#include <string>

class KCFolderLock {
public:
    static constexpr const char* kFileName = "lock";

    enum class Outcome {
        kHeld,           // this holder holds the folder
        kHeldByAnother,  // another holder does (another game, as a rule)
        kUnavailable,    // the lock file cannot be made or locked (a folder that is not writable)
    };

    KCFolderLock() = default;
    ~KCFolderLock() { Release(); }
    KCFolderLock(const KCFolderLock&) = delete;
    KCFolderLock& operator=(const KCFolderLock&) = delete;

    // Takes the hold on folder (made, with its parents, when missing) and
    // keeps it until Release. Holding that folder already answers kHeld at
    // once; holding another lets go of it first. kUnavailable writes the
    // reason on stderr.
    Outcome Take(const std::string& folder);
    void Release();

    bool Held() const { return m_fd >= 0; }
    // The folder held, empty when none.
    const std::string& Folder() const { return m_folder; }

    // The lock file of folder.
    static std::string FilePath(const std::string& folder);

private:
    int m_fd = -1;
    std::string m_folder;
};
