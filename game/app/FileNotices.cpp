#include "game/app/FileNotices.h"

#include "engine/platform/MessageBox.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Message boxes break lines only where the text does: paragraphs are
// wrapped at words, and words longer than a line (paths) after a "/".
std::string Wrap(const std::string& text, std::size_t width = 64) {
    std::string out, line, word;
    const auto flushWord = [&] {
        while (word.size() > width) {
            std::size_t cut = word.rfind('/', width - 1);
            cut = cut == std::string::npos || cut == 0 ? width : cut + 1;
            if (!line.empty()) out += line + "\n";
            line.clear();
            out += word.substr(0, cut) + "\n";
            word.erase(0, cut);
        }
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : text) {
        if (c == ' ') {
            flushWord();
        } else if (c == '\n') {
            flushWord();
            out += line + "\n";
            line.clear();
        } else {
            word += c;
        }
    }
    flushWord();
    return out + line;
}

}  // namespace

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

void gcFileNotices::NoteRead(const std::string& what, const std::string& path, const KCSafeFile::ReadResult& read) {
    std::string text = DescribeRead(what, path, read);
    if (text.empty()) return;
    std::lock_guard<std::mutex> hold(m_lock);
    m_reads.push_back(std::move(text));
}

void gcFileNotices::NoteKept(const std::string& what, const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_reads.push_back("Your " + what + " in " + Quoted(path) +
                      " could not be read and are left as they are; nothing is saved over them in this run.");
}

void gcFileNotices::ShowReadNotices() {
    std::vector<std::string> reads;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        reads.swap(m_reads);
    }
    if (reads.empty()) return;
    std::string text;
    for (const std::string& read : reads) text += (text.empty() ? "" : "\n\n") + read;
    ShowMessageBox(kReadCaption, Wrap(text));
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
    m_toldKinds.clear();
}

std::vector<std::string> gcFileNotices::PendingReadNotices() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reads;
}
