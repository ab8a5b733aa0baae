#pragma once
// Writing the user's own files (profiles, saved games) so that a crash, a
// power cut or a full disk never leaves them half written: the bytes go to a
// temporary file beside the target, reach the disk, and only then replace the
// old file, whose previous content stays beside it as "<name>.bak".
#include <cstddef>
#include <functional>
#include <string>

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
    };

    // Replaces path with the bytes. The previous content, when there was a
    // file, becomes path + ".bak". Answers false, with the reason on stderr
    // and in error (and the system's error number in code, 0 when there is
    // none), when anything fails; the old file is then untouched.
    // The new file and the backup keep the owner (as far as the system
    // allows), group and mode of the file they replace; a new file gets
    // 0644 less the umask.
    // A path that is a symbolic link is written through: the file it leads
    // to is replaced (its temporary file beside it) and the link stays. A
    // link that leads nowhere is set aside like an unreadable file first.
    // When the backup's name is on the way to the file (a link to its own
    // backup, as a player may put a backup back), no backup is kept: making
    // one would cut the link or replace the file just saved.
    static bool Write(const std::string& path, const void* data, std::size_t size, std::string* error = nullptr,
                      int* code = nullptr);
    static bool Write(const std::string& path, const std::string& bytes, std::string* error = nullptr,
                      int* code = nullptr) {
        return Write(path, bytes.data(), bytes.size(), error, code);
    }

    // Reads the whole file; false when it is missing or cannot be read.
    static bool ReadAll(const std::string& path, std::string& out);

    // Reads path, checking its bytes with check (true = usable). A file that
    // exists but fails the check is set aside (see SetAside) and the backup
    // is tried in its place; a backup that fails the check is set aside too,
    // so that no later save replaces it. A link that leads nowhere counts as
    // a file that does not read. Without a check every readable file is
    // usable.
    static ReadResult Read(const std::string& path, const std::function<bool(const std::string&)>& check = {});

    // Moves an existing file out of the way under a new name,
    // path + ".unreadable-YYYYMMDD-HHMMSS" (with "-2", "-3"... when that is
    // taken), never over another file. Reports the move on stderr and answers
    // the new path; empty when path does not exist or cannot be moved.
    static std::string SetAside(const std::string& path);

    // True when something (a file, a folder, a link, even one that leads
    // nowhere) has that name.
    static bool Exists(const std::string& path);

    static std::string BackupPath(const std::string& path) { return path + ".bak"; }
    // The new file is written as the replaced file's name + ".tmp", the new
    // backup as the backup's name + ".new": the two endings differ, so the
    // two never share a name, whatever a link leads to.
    static std::string TemporaryPath(const std::string& path) { return path + ".tmp"; }
    static std::string BackupStagingPath(const std::string& path) { return BackupPath(path) + ".new"; }
};
