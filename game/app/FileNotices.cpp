#include "game/app/FileNotices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <pugixml.hpp>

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

void gcFileNotices::KeepIn(const std::string& folder) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_waitingPath = folder.empty() ? std::string() : folder + kWaitingFile;
    if (m_waitingPath.empty()) return;
    std::vector<std::string> noted;
    noted.swap(m_reads);
    std::string bytes;
    if (KCSafeFile::ReadAll(m_waitingPath, bytes)) {
        pugi::xml_document doc;
        if (doc.load_buffer(bytes.data(), bytes.size())) {
            for (pugi::xml_node notice : doc.child("notices").children("notice")) AddLocked(notice.text().get());
        } else {
            // Only this game writes it, whole; what is left of it is lost.
            std::fprintf(stderr, "%s: does not read; the notices it held are lost\n", m_waitingPath.c_str());
            std::fflush(stderr);
        }
    }
    for (std::string& text : noted) AddLocked(std::move(text));
    if (!noted.empty()) WriteWaitingLocked();
}

void gcFileNotices::AddLocked(std::string text) {
    if (text.empty() || std::find(m_reads.begin(), m_reads.end(), text) != m_reads.end()) return;
    m_reads.push_back(std::move(text));
}

void gcFileNotices::WriteWaitingLocked() const {
    if (m_waitingPath.empty()) return;
    if (m_reads.empty() && m_showing.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_waitingPath, ec);
        std::filesystem::remove(KCSafeFile::BackupPath(m_waitingPath), ec);
        return;
    }
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    pugi::xml_node root = doc.append_child("notices");
    for (const auto* list : {&m_showing, &m_reads})
        for (const std::string& text : *list) root.append_child("notice").text().set(text.c_str());
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    // A folder that cannot be written keeps them for this run only (the
    // writer says why on standard error).
    KCSafeFile::Write(m_waitingPath, out.str());
}

void gcFileNotices::NoteRead(const std::string& what, const std::string& path, const KCSafeFile::ReadResult& read) {
    std::string text = DescribeRead(what, path, read);
    if (text.empty()) return;
    std::lock_guard<std::mutex> hold(m_lock);
    AddLocked(std::move(text));
    WriteWaitingLocked();
}

void gcFileNotices::NoteKept(const std::string& what, const std::string& path) {
    std::lock_guard<std::mutex> hold(m_lock);
    AddLocked("Your " + what + " in " + Quoted(path) +
              " could not be read and are left as they are; nothing is saved over them in this run.");
    WriteWaitingLocked();
}

void gcFileNotices::ShowReadNotices() {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_showing.swap(m_reads);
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
}

std::vector<std::string> gcFileNotices::PendingReadNotices() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reads;
}
