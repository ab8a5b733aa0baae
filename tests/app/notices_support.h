#pragma once
// What the game's "Saved files" boxes tell, read as the player reads them.
// A box breaks its lines at kBoxWidth, so a notice is looked for only where
// the box's lines are what the wrapper makes of the notice's words: a path
// is found in a box only when the box shows it whole, every blank kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/TextUtils.h"
#include "game/app/FileNotices.h"
#include "tests/app/program_support.h"

// The notices of a box's text, as they were before the box broke their
// lines: each paragraph (between blank lines) whose lines are what
// Utf8Wrapped makes of its words put together. The game's notices of files
// are one paragraph each; the closing kMoreFollow, and a notice with line
// breaks of its own, are none of them.
inline std::vector<std::string> WrappedNotices(const std::string& text) {
    std::vector<std::string> notices;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find("\n\n", at), text.size());
        const std::string paragraph = text.substr(at, end - at);
        std::string words;
        for (char c : paragraph)
            if (c != '\n') words += c;
        if (!words.empty() && Utf8Wrapped(words, gcFileNotices::kBoxWidth) == paragraph) notices.push_back(words);
        at = end + 2;
    }
    return notices;
}

// The texts of the "Saved files" boxes a headless game wrote to its
// standard error ("caption: text" and a line break each), in order.
inline std::vector<std::string> ReadBoxes(const std::string& err) {
    const std::string caption = std::string(gcFileNotices::kReadCaption) + ": ";
    std::vector<std::size_t> starts;
    for (std::size_t at = err.find(caption); at != std::string::npos; at = err.find(caption, at + 1)) starts.push_back(at);
    std::vector<std::string> boxes;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i] + caption.size();
        std::string text = err.substr(from, (i + 1 < starts.size() ? starts[i + 1] : err.size()) - from);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        boxes.push_back(text);
    }
    return boxes;
}

// How many times the notices of the boxes name path, as a notice quotes a
// path (a long one shortened in its middle).
inline int TimesNamed(const std::vector<std::string>& boxes, const std::string& path) {
    const std::string quoted = "\"" + gcFileNotices::ShortenedPath(path) + "\"";
    int times = 0;
    for (const std::string& box : boxes)
        for (const std::string& notice : WrappedNotices(box))
            for (std::size_t at = notice.find(quoted); at != std::string::npos; at = notice.find(quoted, at + 1)) ++times;
    return times;
}

// Every line of a box's text holds at most kBoxWidth characters.
inline void ExpectLinesOfTheBoxWidth(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::size_t characters = 0;
        for (std::size_t at = 0; at < line.size(); at += Utf8CharacterAt(line, at)) ++characters;
        EXPECT_LE(characters, gcFileNotices::kBoxWidth) << line;
    }
}

// The game's standard error (in errPath) holds one "Saved files" box, and
// the box names path once.
inline void ExpectOneBoxNamingOnce(const std::string& errPath, const std::string& path) {
    const std::string err = Slurp(errPath);
    const std::vector<std::string> boxes = ReadBoxes(err);
    ASSERT_EQ(boxes.size(), 1u) << err;
    ExpectLinesOfTheBoxWidth(boxes[0]);
    EXPECT_EQ(TimesNamed(boxes, path), 1) << path << "\n" << err;
}
