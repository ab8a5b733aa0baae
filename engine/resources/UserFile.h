#pragma once
// Opening, reading and reporting the files of the user's folder. Anything
// may lie under their names: a FIFO (an open for reading would wait for a
// writer for ever), a device, a folder, a socket, a link to anywhere. Every
// reader, the safe writer and the folder lock open through here: the open
// never blocks and never makes a controlling terminal, and whatever is not a
// regular file is refused before its bytes are touched.
//
// Threads: any; nothing here keeps state.
#include <cstddef>
#include <string>

class KCUserFile {
public:
    // Whether a link under the file's name is followed. The profiles and
    // settings follow links (players link their saves elsewhere on purpose);
    // the game's own bookkeeping files never do, so nothing the game makes
    // or removes ever lies outside the folder.
    enum class Links { kFollow, kRefuse };

    enum class Outcome {
        kOpened,    // fd is a regular file
        kMissing,   // nothing has the name (or a followed link leads nowhere)
        kLink,      // a link, and links are refused
        kNotAFile,  // a FIFO, a folder, a device or a socket: kind says which
        kTooLarge,  // (reads) larger than the read allows
        kFailed,    // the system refused: err says why (no permission, ...)
    };

    struct Opened {
        Outcome outcome = Outcome::kFailed;
        int fd = -1;       // kOpened only; the caller closes it
        int err = 0;       // kFailed: the system's error number
        const char* kind = "";  // kNotAFile: "a FIFO", "a folder", ...
    };

    // What lies under the name, without opening anything: kOpened when it
    // is a regular file (fd stays -1), else as Open would answer (a missing
    // name is kMissing).
    static Opened Look(const std::string& path, Links links);

    // Opens path with flags (O_RDONLY, O_RDWR, O_CREAT...; O_NONBLOCK,
    // O_NOCTTY and O_CLOEXEC are added, and O_NOFOLLOW when links are
    // refused). With O_CREAT a missing file is made with mode (less the
    // umask). Nothing that is not a regular file is ever opened where the
    // system lets that be seen first, and what is opened is checked again
    // on the descriptor.
    static Opened Open(const std::string& path, int flags, Links links, unsigned mode = 0644);

    // Opens an existing regular file, as Open does, to take an exclusive
    // lock (flock) on it for a moment: on NFS flock becomes a byte-range
    // lock, and an exclusive one needs a descriptor open for writing, so the
    // file is opened for writing. Nothing is made, truncated or written. A
    // file that cannot be opened for writing (its mode, an immutable file,
    // a read-only mount) is opened for reading: its lock then holds on a
    // local disk only. (A lock held for a whole run, as the folder's, is
    // better taken for reading where it can be: a file open for writing
    // keeps its file system from being made read-only.)
    static Opened OpenToLock(const std::string& path, Links links);

    // Reads the whole regular file into out (cleared first). A file larger
    // than most bytes is not read (kTooLarge); neither is anything Open
    // refuses. out holds the bytes only when the answer is kOpened.
    static Opened ReadWhole(const std::string& path, std::string& out, Links links,
                            std::size_t most = static_cast<std::size_t>(-1));

    // The words for what an open or a read found, for a report line:
    // "is a FIFO, not a file", "is a link", "cannot be read", ... Empty for
    // kOpened and kMissing.
    static std::string Describe(const Opened& opened);

    // Removes path when it is a regular file of the folder's own (never a
    // link, whatever it leads to, and never anything else); true when
    // nothing of that kind is left there. err gets the reason of a failure.
    static bool RemoveIfFile(const std::string& path, int* err = nullptr);

    // The one form of a line about a file of the user's folder, on
    // standard error: files: "<path>": <what>[: <the system's reason>].
    // The path is escaped for the terminal.
    static void Report(const std::string& path, const std::string& what, int err = 0);
};
