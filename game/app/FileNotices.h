#pragma once
// What the player is told about the files that keep their progress and
// settings: that a saved file could not be read and where the unreadable
// copy was kept (once, at the first screen), and that a save failed (once
// per kind of failure, with the system's reason). Both go through the
// engine's message box, which headless runs write to standard error.
//
// A read's notice waits in the per-user folder ("notices.xml", written
// through the safe writer as it is noted) until its box has been shown, so a
// run that ends first, even by a kill, leaves it to the next start. Every
// file is set aside only once its notice is on disk: a file about to be set
// aside is noted before it is moved (NoteBeforeSetAside). A folder that
// cannot be written keeps the notices only for this run; a file that is
// then left where it is is told with what keeps the notices from being
// kept and what the player can do about it.
//
// notices.xml is the game's own: it is never read, written or removed
// through a link, and a link, a FIFO, a folder or a file that cannot be
// read under its name is left as it is (the notices then last this run
// only). One that does not read as a notices file, or is larger than
// kMostBytes, is set aside once with its notice in its place
// (KCSafeFile::SetAsideReplacing), told in this run's box. At most
// kMostNotices notices are kept, the newest.
//
// Every notice is bounded when it is made or read (Bounded): a long path in
// it is shortened in its middle, keeping its start and its file name, and
// the whole takes at most kMostNoticeBytes once written and kMostNoticeLines
// lines in a box. So the newest kMostNotices always fit in the file together
// and each fits in a box that stays on a 768-pixel-high screen; a box shows
// at most kMostBoxLines lines, and notices that do not fit in one come in
// the next.
//
// Threads: reads are noted on any thread (the profiles load on the loader
// thread); the boxes are shown on the main thread only.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/resources/SafeFile.h"

class gcFileNotices {
public:
    static constexpr const char* kReadCaption = "Saved files";
    static constexpr const char* kSaveCaption = "Saving failed";
    // Beside the profiles: the notices not shown yet.
    static constexpr const char* kWaitingFile = "notices.xml";
    // Far above what the game writes there (a few notices of a few hundred
    // bytes each): a file larger than that is no file of the game's.
    static constexpr std::size_t kMostBytes = 64 * 1024;
    static constexpr std::size_t kMostNotices = 20;
    // One notice once written (its bytes escaped as the file holds them).
    // With an element's and the file's own few bytes, the newest
    // kMostNotices of them always fit in kMostBytes.
    static constexpr std::size_t kMostNoticeBytes = 3072;
    static_assert(kMostNotices * (kMostNoticeBytes + 64) + 64 <= kMostBytes, "the newest notices must fit in a read");
    // A path in a notice, in characters.
    static constexpr std::size_t kMostPathCharacters = 128;
    // The width of a box's lines, in characters, and the most lines it
    // holds: SDL's X11 box is 82 + 15 per line pixels tall, 622 for these,
    // which leaves room for a title bar and a panel on a 768-pixel screen.
    static constexpr std::size_t kBoxWidth = 64;
    static constexpr std::size_t kMostBoxLines = 36;
    // One notice in a box, leaving room for the line that says more follow.
    static constexpr std::size_t kMostNoticeLines = kMostBoxLines - 3;
    static constexpr const char* kMoreFollow = "More follow in the next box.";

    static gcFileNotices& Instance();

    // The per-user folder (with its trailing "/"; empty: none): the notices
    // an earlier run left there wait before any noted from now on, and
    // every notice from now on is kept there until shown.
    void KeepIn(const std::string& folder);

    // Notes what a read of path did, when there is something to tell (a
    // file set aside, a backup used); what names the file's content for
    // the player ("saved profiles", "settings"). A later note of the same
    // path in this run replaces the earlier one. Any thread.
    void NoteRead(const std::string& what, const std::string& path, const KCSafeFile::ReadResult& read);
    // For KCSafeFile::Read: notes each planned set-aside of path (as
    // NoteRead does) before the file is moved, and lets the move go on only
    // when the notice is on disk. Otherwise (no folder kept, a write that
    // failed, a notices file left as it is) the file stays where it is, and
    // the reader writes nothing over it while it is there
    // (KCSafeFile::MaySaveAfter): the next start finds it again and tells it.
    KCSafeFile::BeforeSetAside NoteBeforeSetAside(const std::string& what, const std::string& path);
    // Notes a file that was not read and so will not be saved over.
    void NoteKept(const std::string& what, const std::string& path);

    // Main thread, at the first screen: everything noted since the last
    // call, oldest first, in as few boxes as hold it (one, unless it is
    // longer than kMostBoxLines lines); nothing when nothing was noted.
    // Each box's notices wait no longer once the player has closed it. A box
    // the player did not close (the run ends while it is up, or it could
    // not be shown) ends the showing: its notices and those of the boxes
    // after it wait on, for the next start.
    void ShowReadNotices();

    // Main thread: a save of path failed with the system's error number
    // code and the text the writer gave. The first failure of each kind is
    // shown; later ones of that kind only reach standard error (from the
    // writer). Answers whether a box was shown.
    bool SaveFailed(const std::string& path, int code, const std::string& reason);

    // Forgets everything noted and told, and the folder (a new run of the
    // game); the folder's file stays for the run that reads it.
    void Reset();

    // What is waiting to be shown (tests).
    std::vector<std::string> PendingReadNotices() const;

    // The text of one read's notice; empty when there is nothing to tell.
    // whyNoNotice: what keeps the notices from being kept and what the
    // player can do about it, told for a copy its notice held back.
    static std::string DescribeRead(const std::string& what, const std::string& path, const KCSafeFile::ReadResult& read,
                                    const std::string& whyNoNotice = {});

    // The waiting file's form: false when bytes are larger than kMostBytes
    // or are no notices file; else its notices as Kept gives them.
    // SerialiseWaiting writes Kept(notices), always within kMostBytes, and
    // ParseWaiting reads that back as the same notices.
    static bool ParseWaiting(const std::string& bytes, std::vector<std::string>& notices);
    static std::string SerialiseWaiting(const std::vector<std::string>& notices);
    // The notices a file keeps of texts: each Bounded, cut at a zero byte
    // (a file cannot hold one), none that is empty or only blanks (a file
    // does not keep those), each once at its last place, the newest
    // kMostNotices.
    static std::vector<std::string> Kept(const std::vector<std::string>& texts);
    // The text as a notice holds it: the whole when it takes at most
    // kMostNoticeBytes once written and kMostNoticeLines lines in a box;
    // else its start and its end around a "..." that stands for the rest.
    // Bounded(Bounded(t)) == Bounded(t).
    static std::string Bounded(const std::string& text);
    // The path as a notice names it: at most kMostPathCharacters, its start
    // and its file name around a "..." when it is longer.
    static std::string ShortenedPath(const std::string& path);
    // The bytes text takes in the file once written (escaped).
    static std::size_t WrittenSize(const std::string& text);

private:
    struct Notice {
        std::string text;
        std::string about;  // the file a note of this run is about; empty for an earlier run's
    };
    // Adds a notice that is not waiting already (about a file, replacing
    // this run's earlier note of that file); true when the waiting list
    // changed. Under m_lock.
    bool AddLocked(std::string text, const std::string& about = {});
    // The waiting file holds what is noted and what the box shows now (no
    // file when neither holds anything); under m_lock.
    void WriteWaitingLocked();
    // Those notices, in the file's order: the box's, then the noted ones.
    std::vector<std::string> WaitingLocked() const;
    // At most kMostNotices are noted: the oldest go.
    void DropOldestLocked();
    // Takes in the file's notices, or sets a damaged file aside with the
    // notice that tells of it put in its place; true when the file must be
    // written.
    bool ReadWaitingLocked();
    // The notices are kept for this run only from now on, for the reason
    // why (a sentence on the notices' file and what the player can do).
    void KeepNoMoreLocked(const std::string& why);

    mutable std::mutex m_lock;
    std::vector<Notice> m_reads;
    std::vector<std::string> m_showing;  // in the box now, not yet shown
    std::set<int> m_toldKinds;
    std::string m_waitingPath;  // empty: no folder to keep them in, or none this run
    bool m_writeFailed = false;  // said once by the writer; the rest of the run keeps them in memory
    // Why they are not kept on disk, for the notices of the files that
    // stay because of it (DescribeRead); empty while they are.
    std::string m_noNotices;
    // Whether what is noted is on disk now: a folder to keep it in and no
    // write that failed (every change is written at once).
    bool OnDiskLocked() const { return !m_waitingPath.empty() && !m_writeFailed; }
    bool m_removeFailTold = false;
};
