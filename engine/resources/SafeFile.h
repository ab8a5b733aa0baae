#pragma once
// Writing the user's own files (profiles, saved games) so that a crash, a
// power cut or a full disk never leaves them half written: the bytes go to a
// temporary file beside the target, reach the disk, and only then replace the
// old file, whose previous content stays beside it as "<name>.bak".
#include <cstddef>
#include <functional>
#include <string>

#include "engine/resources/UserFile.h"

// How KCSafeFile::Write treats the name it saves.
struct KSWriteOptions {
    // kRefuse: a link (or anything but a regular file) under the name is
    // left as it is and the save fails.
    KCUserFile::Links links = KCUserFile::Links::kFollow;
    bool backup = true;  // keep the previous content as ".bak"
};

class KCSafeFile {
public:
    // Which copy a read produced.
    enum class Source {
        kNone,    // neither the file nor its backup exists or reads
        kMain,    // the file itself
        kBackup,  // the file was missing or did not check, its backup did
    };

    struct ReadResult {
        Source source = Source::kNone;
        std::string data;
        // Where an existing file that did not check was moved, empty when
        // nothing was set aside.
        std::string setAsidePath;
        bool mainUnreadable = false;  // the file existed but did not check
        // The same for the backup, when it was tried and did not check.
        std::string backupSetAsidePath;
        bool backupUnreadable = false;
        // The backup is not tried yet: a plan given to the read's
        // BeforeSetAside while the file itself is being set aside.
        bool backupPending = false;
        // A copy that did not check stayed because the read's
        // BeforeSetAside answered false (its notice could not be kept): no
        // move was tried. Otherwise a copy that stayed could not be moved.
        bool mainHeldBack = false;
        bool backupHeldBack = false;
        // What this read left under the file's and the backup's names
        // without reading it (file system and number of what lies there;
        // see LeftInPlace and MaySaveAfter).
        struct Left {
            bool there = false;
            unsigned long long device = 0, number = 0;
        };
        Left mainLeft, backupLeft;

        // A copy that did not check is still under its name (it could not
        // be moved, or its notice could not be kept), or something came
        // under the file's name while it was read: nothing may be saved
        // over it, the backup included, so that the next start finds it
        // again (see MaySaveAfter).
        bool LeftInPlace() const { return mainLeft.there || backupLeft.there; }
    };

    // Called just before a file that does not check is moved aside, with
    // the read's result as it stands once the move is made (setAsidePath,
    // or backupSetAsidePath for the backup, is the name it will have).
    // Whatever tells the player must be on disk when it returns true: a
    // kill right after the move then loses no notice, and a kill before it
    // leaves the file in place for the next start to set aside and tell.
    // False (the notice could not be kept) leaves the file where it is, as
    // one that cannot be moved: see ReadResult::LeftInPlace.
    using BeforeSetAside = std::function<bool(const ReadResult& planned)>;


    // Replaces path with the bytes. The previous content, when there was a
    // file, becomes path + ".bak", once the new file is in place. Answers
    // false, with the reason on stderr and in error (and the system's error
    // number in code, 0 when there is none), when anything fails; the old
    // file and its backup are then untouched. A kill at any step leaves a
    // whole file under path (the old one or the new) and the old or the
    // new backup under path + ".bak".
    // The new file and the backup keep the owner (as far as the system
    // allows), group and mode of the file they replace; a new file gets
    // 0644 less the umask.
    // A path that is a symbolic link is written through: the file it leads
    // to is replaced (its temporary file beside it) and the link stays. A
    // link that leads nowhere is written through too, as an editor does:
    // the file is made where the link leads, so the player's layout stays
    // and nothing is moved; where that cannot be (its folder is missing,
    // the links go round in a circle) the save fails and the link stays.
    // When the backup's name is on the way to the file (a link to its own
    // backup, as a player may put a backup back), or the backup would land
    // on the file itself, no backup is kept: making one would cut the link
    // or replace the file just saved.
    // Only a regular file or nothing is ever replaced: anything else where
    // the save lands (a FIFO or a folder under the name or at the end of
    // its link, a link where none is followed) is left as it is and the
    // save fails, with one line naming it. It is looked at before anything
    // is written and again as the new file takes its place: where the file
    // system swaps two names atomically (renameat2 RENAME_EXCHANGE) nothing
    // can slip in between, elsewhere a few instructions before the rename.
    // The backup's name obeys the same rule, looked at and put in place the
    // same way (links followed as the file's own name follows them): where
    // something else lies there, it stays, and the save keeps no backup and
    // says so in one line.
    // The temporary file and the backup's staging file are made afresh
    // (O_EXCL) under names no file has (see IsTemporaryName), so a save
    // never replaces or removes a file it did not make; what a killed save
    // left under those names is removed by a later save of the same file
    // (RemoveLeftovers), never what a running save holds.
    static bool Write(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr,
                      int* code = nullptr, const KSWriteOptions& options = {});
    static bool Write(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                      int* code = nullptr, const KSWriteOptions& options = {}) {
        return Write(path, bytes.data(), bytes.size(), error, code, options);
    }

    // The last step of a save: puts the new file (temporary, the save's own)
    // at target, over a regular file or over nothing, never over anything
    // else. Where the file system swaps two names in one step (renameat2
    // RENAME_EXCHANGE), the two are swapped and what came out is looked at:
    // a regular file (the old one) is removed, anything else is swapped back
    // at once as it was (its name held the new file in between; nothing is
    // lost). Elsewhere the name is looked at right before a plain rename,
    // and what is put there in the few instructions between the two is
    // replaced. Unless kDone, temporary is removed (but for a swap back that
    // fails, which says so and leaves what came out under its name);
    // kRefused: found says what lies at target; kFailed: err is the
    // system's reason.
    enum class Placed { kDone, kRefused, kFailed };
    static Placed PutInPlace(const std::string& temporary, const std::string& target, KCUserFile::Opened& found,
                             int& err);

    // Reads the whole file (through links); false when it is missing, is not
    // a regular file (never waiting on a FIFO) or cannot be read.
    static bool ReadAll(const std::string& path, std::string& out);

    // Reads path, checking its bytes with check (true = usable). A file that
    // exists but fails the check is set aside (see SetAside) and the backup
    // is tried in its place; a backup that fails the check is set aside too,
    // so that no later save replaces it. A link that leads nowhere counts as
    // a file that does not read. Without a check every readable file is
    // usable.
    // Anything but a regular file under the name (a FIFO, a folder) does
    // not read, with one line saying what it is.
    static ReadResult Read(const std::string& path, const std::function<bool(const std::string&)>& check = {},
                           const BeforeSetAside& before = {});

    // The one rule for what a read left in place (ReadResult::LeftInPlace),
    // for every save of path after that read: false, with one line, while
    // the very thing it left (not only a thing of that name) is still under
    // the file's or the backup's name; a save would replace the one or make
    // the other its backup. Once the player has moved it, or a save of
    // this run has taken the name, saves go on.
    static bool MaySaveAfter(const std::string& path, const ReadResult& read);

    // Moves an existing file out of the way under a new name,
    // path + ".unreadable-YYYYMMDD-HHMMSS" (with "-2", "-3"... when that is
    // taken), never over another file. The time is the file's last change
    // (UTC), so the same file gets the same name at every try until it is
    // moved. beforeMove, when given, hears the name just before the move;
    // its false leaves the file where it is. Reports the move on stderr and
    // answers the new path; empty when path does not exist, cannot be moved
    // or is left.
    static std::string SetAside(const std::string& path,
                                const std::function<bool(const std::string& name)>& beforeMove = {});

    // Sets the regular file path (never through a link) aside under the
    // name SetAside would give it, with what replacement answers for that
    // name taking its place, for a file whose notice of the set-aside is
    // kept in the file itself: at no moment is the file gone from both
    // names or the replacement missing. The file first gets the new name as
    // a second one (a hard link, or a copy where the file system has none,
    // made whole under one of the writer's temporary names and then moved
    // there without replacing anything), then the replacement is written
    // over path through Write (links refused, no backup). A kill in between
    // leaves the file under both names, and the next try takes the name it
    // already has: a name holding the file itself, or a regular file of its
    // very bytes (the copy), is taken as the second name; any other file
    // there is passed over and stays. Answers the new name; empty, with the
    // reason in error and code, when it could not be done: path is then as
    // it was and no second name is left.
    static std::string SetAsideReplacing(const std::string& path,
                                         const std::function<std::string(const std::string& name)>& replacement,
                                         std::string* error = nullptr, int* code = nullptr);

    // True when something (a file, a folder, a link, even one that leads
    // nowhere) has that name.
    static bool Exists(const std::string& path);

    static std::string BackupPath(const std::string& path) { return path + ".bak"; }
    // Whether name (a folder entry) is one of the writer's own temporary
    // names for the file named file: file + "." + 16 hexadecimal digits +
    // ".tmp". Only such names are ever removed as leftovers.
    static bool IsTemporaryName(const std::string& name, const std::string& file);
    // Removes what saves of path killed half way left beside it (regular
    // files under its temporary names only), as the next save does. A save
    // holds a lock (flock) on each of its temporary files from when it makes
    // them until they are in place, and a leftover is removed only when it
    // can be locked without waiting: a save of the same file through
    // another name (two folders linking one file) keeps its temporary.
    // Every such lock is taken on a descriptor open for writing, which NFS
    // needs for it (KCUserFile::OpenToLock).
    static void RemoveLeftovers(const std::string& path);
};
