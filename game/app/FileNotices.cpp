#include "game/app/FileNotices.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <unordered_set>

#include <pugixml.hpp>

#include "engine/platform/MessageBox.h"
#include "engine/resources/UserFile.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

constexpr KSWriteOptions kWaitingWrite {KCUserFile::Links::kRefuse, false};

}  // namespace

std::string gcFileNotices::Wrap(const std::string& text, std::size_t width) {
    if (width == 0) width = 1;
    std::string out, line;
    out.reserve(text.size() + text.size() / width + 1);
    const auto endLine = [&] {
        out += line;
        out += '\n';
        line.clear();
    };
    // The word text[from, to).
    const auto putWord = [&](std::size_t from, std::size_t to) {
        while (to - from > width) {
            // After the last "/" of the line's width, not at its very start.
            std::size_t cut = from + width;
            for (std::size_t at = from + width - 1; at > from; --at)
                if (text[at] == '/') {
                    cut = at + 1;
                    break;
                }
            if (!line.empty()) endLine();
            out.append(text, from, cut - from);
            out += '\n';
            from = cut;
        }
        if (from == to) return;
        if (!line.empty() && line.size() + 1 + (to - from) > width) endLine();
        if (!line.empty()) line += ' ';
        line.append(text, from, to - from);
    };
    std::size_t word = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ' && text[i] != '\n') continue;
        putWord(word, i);
        if (text[i] == '\n') endLine();
        word = i + 1;
    }
    putWord(word, text.size());
    return out + line;
}

gcFileNotices& gcFileNotices::Instance() {
    static gcFileNotices notices;
    return notices;
}

std::string gcFileNotices::DescribeRead(const std::string& what, const std::string& path,
                                        const KCSafeFile::ReadResult& read) {
    if (read.source == KCSafeFile::Source::kMain) return {};
    const std::string backup = KCSafeFile::BackupPath(path);
    std::string text;
    if (read.mainUnreadable) {
        text = "Your " + what + " in " + Quoted(path) + " could not be read.";
        if (!read.setAsidePath.empty())
            text += " The file is kept as it was, as " + Quoted(read.setAsidePath) + ".";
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
        text += read.backupSetAsidePath.empty() ? " and stays where it is."
                                                : " and is kept as " + Quoted(read.backupSetAsidePath) + ".";
        text += " The game goes on without them.";
    } else {
        text += " There is no backup: the game goes on without them.";
    }
    return text;
}

bool gcFileNotices::ParseWaiting(const std::string& bytes, std::vector<std::string>& notices) {
    notices.clear();
    if (bytes.size() > kMostBytes) return false;
    pugi::xml_document doc;
    // Line ends as written: a notice's "\r" comes back as it went.
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_eol)) return false;
    const pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "notices") return false;
    // Each once, at its last place: the newest are kept.
    std::vector<std::string> all;
    for (pugi::xml_node notice : root.children("notice")) {
        std::string text = notice.text().get();
        if (!text.empty()) all.push_back(std::move(text));
    }
    std::unordered_set<std::string> seen;
    for (auto it = all.rbegin(); it != all.rend() && notices.size() < kMostNotices; ++it)
        if (seen.insert(*it).second) notices.push_back(std::move(*it));
    std::reverse(notices.begin(), notices.end());
    return true;
}

std::string gcFileNotices::SerialiseWaiting(const std::vector<std::string>& notices) {
    // The oldest go first when the file would be larger than a read takes
    // (escaping makes the written form longer than the texts).
    for (std::size_t from = 0; from <= notices.size(); ++from) {
        pugi::xml_document doc;
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        pugi::xml_node root = doc.append_child("notices");
        for (std::size_t i = from; i < notices.size(); ++i) root.append_child("notice").text().set(notices[i].c_str());
        std::ostringstream out;
        doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
        if (out.str().size() <= kMostBytes) return out.str();
    }
    return {};
}

void gcFileNotices::KeepIn(const std::string& folder) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waitingPath = folder.empty() ? std::string() : folder + kWaitingFile;
    m_writeFailed = false;
    m_removeFailTold = false;
    if (m_waitingPath.empty()) return;
    std::vector<Notice> noted;
    noted.swap(m_reads);
    ReadWaitingLocked();
    bool changed = false;
    for (Notice& n : noted) changed = AddLocked(std::move(n.text), n.about) || changed;
    if (changed) WriteWaitingLocked();
}

void gcFileNotices::ReadWaitingLocked() {
    const std::string path = m_waitingPath;
    std::string bytes;
    const KCUserFile::Opened got = KCUserFile::ReadWhole(path, bytes, KCUserFile::Links::kRefuse, kMostBytes);
    std::vector<std::string> notices;
    switch (got.outcome) {
        case KCUserFile::Outcome::kMissing: return;
        case KCUserFile::Outcome::kOpened:
            if (ParseWaiting(bytes, notices)) {
                for (std::string& text : notices) AddLocked(std::move(text));
                return;
            }
            break;
        case KCUserFile::Outcome::kTooLarge: break;
        case KCUserFile::Outcome::kFailed:
            // Its notices may still be read once the file can be: it stays.
            KCUserFile::Report(path, "cannot be read, so the notices it holds wait for a later start; this run's are "
                                     "shown in this run only",
                               got.err);
            m_waitingPath.clear();
            return;
        case KCUserFile::Outcome::kLink:
        case KCUserFile::Outcome::kNotAFile:
            KCUserFile::Report(path, KCUserFile::Describe(got) + ", left as it is; this run's notices are shown in this "
                                                                 "run only");
            m_waitingPath.clear();
            return;
    }
    // Only this game writes it, whole: what is there now is damaged. Its
    // bytes are kept under the set-aside name (said there) and it is not
    // read again; one that cannot be moved is left and not written over.
    if (KCSafeFile::SetAside(path).empty()) m_waitingPath.clear();
}

bool gcFileNotices::AddLocked(std::string text, const std::string& about) {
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
    while (m_reads.size() > kMostNotices) m_reads.erase(m_reads.begin());
    return true;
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
    std::vector<std::string> all = m_showing;
    for (const Notice& n : m_reads) all.push_back(n.text);
    // A folder that cannot be written keeps them for this run only (the
    // writer says why, once).
    if (!KCSafeFile::Write(m_waitingPath, SerialiseWaiting(all), nullptr, nullptr, kWaitingWrite)) m_writeFailed = true;
}

void gcFileNotices::NoteRead(const std::string& what, const std::string& path, const KCSafeFile::ReadResult& read) {
    std::string text = DescribeRead(what, path, read);
    std::lock_guard<std::mutex> hold(m_lock);
    if (AddLocked(std::move(text), path)) WriteWaitingLocked();
}

KCSafeFile::BeforeSetAside gcFileNotices::NoteBeforeSetAside(const std::string& what, const std::string& path) {
    return [this, what, path](const KCSafeFile::ReadResult& planned) { NoteRead(what, path, planned); };
}

void gcFileNotices::NoteKept(const std::string& what, const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (AddLocked("Your " + what + " in " + Quoted(path) +
                  " could not be read and are left as they are; nothing is saved over them in this run."))
        WriteWaitingLocked();
}

void gcFileNotices::ShowReadNotices() {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (Notice& n : m_reads) m_showing.push_back(std::move(n.text));
        m_reads.clear();
            for (const std::string& read : m_showing) text += (text.empty() ? "" : "\n\n") + read;
    }
    if (text.empty()) return;
    ShowMessageBox(kReadCaption, Wrap(text));
    // Shown: they wait no longer (a kill while the box was up leaves them).
    std::lock_guard<std::mutex> hold(m_lock);
    m_showing.clear();
    WriteWaitingLocked();
}

bool gcFileNotices::SaveFailed(const std::string& path, int code, const std::string& reason) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_toldKinds.insert(code).second) return false;
    }
    const std::string why = reason.empty() ? "cannot save " + Quoted(path) : reason;
    ShowMessageBox(kSaveCaption, Wrap("Your progress could not be saved.\n\n" + why +
                                      "\n\nThe game goes on and tries again at every save; until one succeeds, "
                                      "what changes now is kept only while the game runs."));
    return true;
}

void gcFileNotices::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_reads.clear();
    m_showing.clear();
    m_toldKinds.clear();
    m_waitingPath.clear();
    m_writeFailed = false;
    m_removeFailTold = false;
}

std::vector<std::string> gcFileNotices::PendingReadNotices() const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::string> texts;
    for (const Notice& n : m_reads) texts.push_back(n.text);
    return texts;
}
