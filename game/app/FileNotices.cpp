#include "game/app/FileNotices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unordered_set>

#include <pugixml.hpp>

#include "engine/core/TextUtils.h"
#include "engine/platform/MessageBox.h"
#include "engine/resources/UserFile.h"

namespace {

constexpr KSWriteOptions kWaitingWrite {KCUserFile::Links::kRefuse, false};

// Stands for what a shortened text leaves out. Plain dots: every font of a
// box draws them (an ellipsis character is not in every X core font).
constexpr const char* kLeftOut = "...";
constexpr std::size_t kLeftOutBytes = 3;

// Where each character of text begins, and text.size() last.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += Utf8CharacterAt(text, at)) starts.push_back(at);
    starts.push_back(text.size());
    return starts;
}

// As pugixml writes a text's byte: "&amp;", "&lt;", "&gt;", and "&#NN;" for
// the control bytes other than tab and line ends.
std::size_t WrittenByte(unsigned char c) {
    if (c == '&') return 5;
    if (c == '<' || c == '>') return 4;
    if (c < 32 && c != '\t' && c != '\n' && c != '\r') return 5;
    return 1;
}

constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// text with its middle given up for kLeftOut, so that it takes at most
// mostWritten bytes written and mostCharacters characters; its end keeps up
// to endWritten and endCharacters of them, its start what is left. The whole
// when it fits.
std::string CutInTheMiddle(const std::string& text, std::size_t mostWritten, std::size_t mostCharacters,
                           std::size_t endWritten, std::size_t endCharacters) {
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t count = starts.size() - 1;
    std::vector<std::size_t> written(count, 0);
    std::size_t whole = 0;
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t b = starts[i]; b < starts[i + 1]; ++b)
            written[i] += WrittenByte(static_cast<unsigned char>(text[b]));
        whole += written[i];
    }
    if (whole <= mostWritten && count <= mostCharacters) return text;
    const std::size_t roomWritten = mostWritten - kLeftOutBytes, roomCharacters = mostCharacters - kLeftOutBytes;
    endWritten = std::min(endWritten, roomWritten);
    endCharacters = std::min(endCharacters, roomCharacters);
    std::size_t end = count, endBytes = 0;
    while (end > 0 && endBytes + written[end - 1] <= endWritten && count - end < endCharacters)
        endBytes += written[--end];
    std::size_t start = 0, bytes = endBytes;
    while (start < end && bytes + written[start] <= roomWritten && start + (count - end) < roomCharacters)
        bytes += written[start++];
    return text.substr(0, starts[start]) + kLeftOut + text.substr(starts[end]);
}

std::size_t LineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string Quoted(const std::string& path) { return "\"" + gcFileNotices::ShortenedPath(path) + "\""; }

}  // namespace

std::size_t gcFileNotices::WrittenSize(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += WrittenByte(static_cast<unsigned char>(c));
    return n;
}

std::string gcFileNotices::ShortenedPath(const std::string& path) {
    // The file name with its "/" whole when that leaves the start a quarter
    // of the room; else the end has three quarters. A character takes at
    // most 5 bytes written, so only the count binds.
    const std::size_t slash = path.rfind('/');
    const std::size_t room = kMostPathCharacters - kLeftOutBytes;
    const std::size_t name = slash == std::string::npos ? 0 : CharacterStarts(path.substr(slash)).size() - 1;
    return CutInTheMiddle(path, kAny, kMostPathCharacters, kAny, name != 0 && name <= room * 3 / 4 ? name : room * 3 / 4);
}

std::string gcFileNotices::Bounded(const std::string& text) {
    std::size_t most = kMostNoticeBytes;
    for (;;) {
        const std::string cut = CutInTheMiddle(text, most, kAny, (most - kLeftOutBytes) / 2, kAny);
        if (LineCount(Utf8Wrapped(cut, kBoxWidth)) <= kMostNoticeLines) return cut;
        most = std::max<std::size_t>(most * 3 / 4, kLeftOutBytes + 2);
    }
}

gcFileNotices& gcFileNotices::Instance() {
    static gcFileNotices notices;
    return notices;
}

std::string gcFileNotices::DescribeRead(const std::string& what, const std::string& path,
                                        const KCSafeFile::ReadResult& read, const std::string& whyNoNotice) {
    if (read.source == KCSafeFile::Source::kMain) return {};
    const std::string backup = KCSafeFile::BackupPath(path);
    // A copy held back by its notice was never tried: the player is told
    // what keeps the notices from being kept, and what to do about it.
    const std::string because = " A file is moved aside only once its notice is kept, and " +
                                (whyNoNotice.empty() ? std::string("the game has no folder to keep notices in.")
                                                     : whyNoNotice);
    std::string text;
    if (read.mainUnreadable) {
        text = "Your " + what + " in " + Quoted(path) + " could not be read.";
        if (!read.setAsidePath.empty())
            text += " The file is kept as it was, as " + Quoted(read.setAsidePath) + ".";
        else if (read.mainHeldBack)
            text += " It stays where it is, and nothing is saved over it in this run.";
        else
            text += " It could not be moved aside either, so it stays where it is and nothing is saved over it in this run.";
        // Told before the file is moved: what the backup holds is not known yet.
        if (read.backupPending) return text;
    } else if (read.source == KCSafeFile::Source::kBackup || read.backupUnreadable) {
        text = "Your " + what + " in " + Quoted(path) + " were missing.";
    } else {
        return {};  // a first run: nothing was there
    }
    if (read.source == KCSafeFile::Source::kBackup) {
        text += " The game goes on from the backup " + Quoted(backup) + ".";
    } else if (read.backupUnreadable) {
        text += " Its backup " + Quoted(backup) + " could not be read either";
        text += read.backupSetAsidePath.empty() ? " and stays where it is; nothing is saved over it in this run."
                                                : " and is kept as " + Quoted(read.backupSetAsidePath) + ".";
        text += " The game goes on without them.";
    } else {
        text += " There is no backup: the game goes on without them.";
    }
    const bool heldBack = (read.mainUnreadable && read.setAsidePath.empty() && read.mainHeldBack) ||
                          (read.backupUnreadable && read.backupSetAsidePath.empty() && read.backupHeldBack);
    return heldBack ? text + because : text;
}

std::vector<std::string> gcFileNotices::Kept(const std::vector<std::string>& texts) {
    std::vector<std::string> all;
    for (const std::string& text : texts) {
        std::string bounded = Bounded(text.substr(0, text.find('\0')));
        // The reader drops an element whose text is only blanks.
        if (!IsBlank(bounded)) all.push_back(std::move(bounded));
    }
    // Each once, at its last place: the newest are kept.
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (auto it = all.rbegin(); it != all.rend() && kept.size() < kMostNotices; ++it)
        if (seen.insert(*it).second) kept.push_back(std::move(*it));
    std::reverse(kept.begin(), kept.end());
    return kept;
}

bool gcFileNotices::ParseWaiting(const std::string& bytes, std::vector<std::string>& notices) {
    notices.clear();
    if (bytes.size() > kMostBytes) return false;
    pugi::xml_document doc;
    // Line ends as written: a notice's "\r" comes back as it went.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_eol)) return false;
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "notices") return false;
    std::vector<std::string> texts;
    for (pugi::xml_node notice : root.children("notice")) texts.push_back(notice.text().get());
    notices = Kept(texts);
    return true;
}

std::string gcFileNotices::SerialiseWaiting(const std::vector<std::string>& notices) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    pugi::xml_node root = doc.append_child("notices");
    for (const std::string& text : Kept(notices)) root.append_child("notice").text().set(text.c_str());
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void gcFileNotices::KeepIn(const std::string& folder) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waitingPath = folder.empty() ? std::string() : folder + kWaitingFile;
    m_noNotices.clear();
    m_writeFailed = false;
    m_removeFailTold = false;
    if (m_waitingPath.empty()) return;
    std::vector<Notice> noted;
    noted.swap(m_reads);
    bool changed = ReadWaitingLocked();
    for (Notice& n : noted) changed = AddLocked(std::move(n.text), n.about) || changed;
    if (changed) WriteWaitingLocked();
}

bool gcFileNotices::ReadWaitingLocked() {
    const std::string path = m_waitingPath;
    std::string bytes;
    const KCUserFile::Opened got = KCUserFile::ReadWhole(path, bytes, KCUserFile::Links::kRefuse, kMostBytes);
    std::vector<std::string> notices;
    const std::string where = Quoted(path) + ", where the notices are kept, ";
    switch (got.outcome) {
        case KCUserFile::Outcome::kMissing: return false;
        case KCUserFile::Outcome::kOpened:
            if (ParseWaiting(bytes, notices)) {
                for (std::string& text : notices) AddLocked(std::move(text));
                return false;
            }
            break;
        case KCUserFile::Outcome::kTooLarge: break;
        case KCUserFile::Outcome::kFailed:
            // Its notices may still be read once the file can be: it stays.
            KCUserFile::Report(path, "cannot be read, so the notices it holds wait for a later start; this run's are "
                                     "shown in this run only",
                               got.err);
            KeepNoMoreLocked(where + "cannot be read: " + std::strerror(got.err) +
                             ". Let the game read it, or move it out of the way, and start the game again.");
            return false;
        case KCUserFile::Outcome::kLink:
        case KCUserFile::Outcome::kNotAFile:
            KCUserFile::Report(path, KCUserFile::Describe(got) + ", left as it is; this run's notices are shown in this "
                                                                 "run only");
            KeepNoMoreLocked(where + KCUserFile::Describe(got) + ". Move it out of the way and start the game again.");
            return false;
    }
    // Only this game writes it, whole: what is there now is damaged. It is
    // set aside as every file is, its notice on disk first: here the
    // notice's place is the file's own name, so the file keeps its bytes
    // under the set-aside name while a file holding the notice takes its
    // name. One that cannot be set aside is left and not written over.
    int code = 0;
    const std::string kept = KCSafeFile::SetAsideReplacing(
        path,
        [&](const std::string& name) {
            AddLocked("Notices from an earlier start in " + Quoted(path) +
                      " could not be read. The file is kept as it was, as " + Quoted(name) + ".");
            return SerialiseWaiting(WaitingLocked());
        },
        nullptr, &code);
    if (kept.empty()) {
        m_reads.clear();
        KeepNoMoreLocked(where + "does not read and cannot be set aside" +
                         (code != 0 ? std::string(": ") + std::strerror(code) : std::string()) +
                         ". Move it out of the way and start the game again.");
    }
    return false;
}

void gcFileNotices::KeepNoMoreLocked(const std::string& why) {
    m_waitingPath.clear();
    m_noNotices = why;
}

bool gcFileNotices::AddLocked(std::string text, const std::string& about) {
    text = Bounded(text);
    if (IsBlank(text)) text.clear();
    // The list never holds more than kMostNotices (a file's many are cut to
    // that by ParseWaiting), so looking through it costs little.
    if (!about.empty()) {
        const auto earlier =
            std::find_if(m_reads.begin(), m_reads.end(), [&](const Notice& n) { return n.about == about; });
        if (earlier != m_reads.end()) {
            if (earlier->text == text) return false;
            m_reads.erase(earlier);
            if (text.empty()) return true;
        }
    }
    if (text.empty()) return false;
    const auto same = std::find_if(m_reads.begin(), m_reads.end(), [&](const Notice& n) { return n.text == text; });
    if (same != m_reads.end()) {
        // An earlier run's notice of the same words: this run's note of
        // the file takes it over.
        if (same->about.empty()) same->about = about;
        return false;
    }
    m_reads.push_back({std::move(text), about});
    DropOldestLocked();
    return true;
}

std::vector<std::string> gcFileNotices::WaitingLocked() const {
    std::vector<std::string> all = m_showing;
    for (const Notice& n : m_reads) all.push_back(n.text);
    return all;
}

void gcFileNotices::DropOldestLocked() {
    while (m_reads.size() > kMostNotices) m_reads.erase(m_reads.begin());
}

void gcFileNotices::WriteWaitingLocked() {
    if (m_waitingPath.empty() || m_writeFailed) return;
    if (m_reads.empty() && m_showing.empty()) {
        int err = 0;
        // Only a file of the game's own is removed, never a link.
        if (!KCUserFile::RemoveIfFile(m_waitingPath, &err) && !m_removeFailTold) {
            KCUserFile::Report(m_waitingPath, "cannot be removed; the notices it holds, shown now, are shown again "
                                              "at the next start",
                               err);
            m_removeFailTold = true;
        }
        // What a save killed half way left, and the backup an older build kept.
        KCSafeFile::RemoveLeftovers(m_waitingPath);
        KCUserFile::RemoveIfFile(KCSafeFile::BackupPath(m_waitingPath));
        return;
    }
    const std::vector<std::string> all = WaitingLocked();
    // A folder that cannot be written keeps them for this run only (the
    // writer says why, once).
    std::string why;
    if (KCSafeFile::Write(m_waitingPath, SerialiseWaiting(all), &why, nullptr, kWaitingWrite)) return;
    m_writeFailed = true;
    const std::string start = "cannot save \"" + m_waitingPath + "\": ";
    if (why.compare(0, start.size(), start) == 0) why.erase(0, start.size());
    m_noNotices = Quoted(m_waitingPath) + ", where the notices are kept, cannot be written: " + why +
                  ". Once it can be (room on the disk, leave to write in its folder), start the game again.";
}

void gcFileNotices::NoteRead(const std::string& what, const std::string& path, const KCSafeFile::ReadResult& read) {
    std::lock_guard<std::mutex> hold(m_lock);
    std::string text = DescribeRead(what, path, read, m_noNotices);
    if (AddLocked(std::move(text), path)) WriteWaitingLocked();
}

KCSafeFile::BeforeSetAside gcFileNotices::NoteBeforeSetAside(const std::string& what, const std::string& path) {
    return [this, what, path](const KCSafeFile::ReadResult& planned) {
        std::string text = DescribeRead(what, path, planned);
        std::lock_guard<std::mutex> hold(m_lock);
        if (AddLocked(std::move(text), path)) WriteWaitingLocked();
        return OnDiskLocked();
    };
}

void gcFileNotices::NoteKept(const std::string& what, const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (AddLocked("Your " + what + " in " + Quoted(path) +
                  " could not be read and are left as they are; nothing is saved over them in this run."))
        WriteWaitingLocked();
}

namespace {

// The text as a box shows it: broken into lines and, should it still be
// longer than a box holds, its middle lines given up for one "...".
std::string ForTheBox(const std::string& text) {
    const std::string wrapped = Utf8Wrapped(text, gcFileNotices::kBoxWidth);
    if (LineCount(wrapped) <= gcFileNotices::kMostBoxLines) return wrapped;
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
        const std::size_t next = wrapped.find('\n', at);
        lines.push_back(wrapped.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    const std::size_t keep = (gcFileNotices::kMostBoxLines - 1) / 2;
    std::string out;
    for (std::size_t i = 0; i < keep; ++i) out += lines[i] + "\n";
    out += kLeftOut;
    for (std::size_t i = lines.size() - keep; i < lines.size(); ++i) out += "\n" + lines[i];
    return out;
}

}  // namespace

void gcFileNotices::ShowReadNotices() {
    for (;;) {
        std::string text;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // As many as one box holds, the oldest first (each fits alone).
            std::size_t lines = 0, taken = 0;
            for (; taken < m_reads.size(); ++taken) {
                const std::string wrapped = Utf8Wrapped(m_reads[taken].text, kBoxWidth);
                const std::size_t more = taken + 1 < m_reads.size() ? 2 : 0;  // a blank and kMoreFollow
                const std::size_t need = LineCount(wrapped) + (taken > 0 ? 1 : 0);
                if (taken > 0 && lines + need + more > kMostBoxLines) break;
                lines += need;
                text += (taken > 0 ? "\n\n" : "") + wrapped;
            }
            if (taken == 0) return;
            for (std::size_t i = 0; i < taken; ++i) m_showing.push_back(std::move(m_reads[i].text));
            m_reads.erase(m_reads.begin(), m_reads.begin() + static_cast<std::ptrdiff_t>(taken));
            if (!m_reads.empty()) text += std::string("\n\n") + kMoreFollow;
        }
        const bool closed = ShowMessageBox(kReadCaption, text) == kMessageBoxOk;
        std::lock_guard<std::mutex> hold(m_lock);
        if (!closed) {
            // The player did not close it (the run is ending, or no box
            // could be shown): its notices and those of the boxes not shown
            // yet wait for the next start, as the file already holds them.
            std::vector<Notice> waiting;
            for (std::string& notice : m_showing) waiting.push_back({std::move(notice), {}});
            for (Notice& notice : m_reads) waiting.push_back(std::move(notice));
            m_showing.clear();
            m_reads.swap(waiting);
            DropOldestLocked();
            return;
        }
        // Closed by the player: they wait no longer (a kill while the box
        // was up leaves them).
        m_showing.clear();
        WriteWaitingLocked();
    }
}

bool gcFileNotices::SaveFailed(const std::string& path, int code, const std::string& reason) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_toldKinds.insert(code).second) return false;
    }
    // The writer's reason names the path whole: the box names it as a
    // notice does.
    std::string why = reason.empty() ? "cannot save \"" + path + "\"" : reason;
    const std::size_t at = path.empty() ? std::string::npos : why.find("\"" + path + "\"");
    if (at != std::string::npos) why.replace(at, path.size() + 2, Quoted(path));
    ShowMessageBox(kSaveCaption, ForTheBox("Your progress could not be saved.\n\n" + why +
                                           "\n\nThe game goes on and tries again at every save; until one "
                                           "succeeds, what changes now is kept only while the game runs."));
    return true;
}

void gcFileNotices::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_reads.clear();
    m_showing.clear();
    m_toldKinds.clear();
    m_waitingPath.clear();
    m_noNotices.clear();
    m_writeFailed = false;
    m_removeFailTold = false;
}

std::vector<std::string> gcFileNotices::PendingReadNotices() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> texts;
    for (const Notice& n : m_reads) texts.push_back(n.text);
    return texts;
}
