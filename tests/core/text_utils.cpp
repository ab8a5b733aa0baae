#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/TextUtils.h"

using Pieces = std::deque<std::string>;

TEST(TextUtils, Splitting) {
    EXPECT_EQ(SplitString("a,b,,c", ','), (Pieces{"a", "b", "", "c"}));
    EXPECT_EQ(SplitString(",a", ','), (Pieces{"", "a"}));
    EXPECT_EQ(SplitString("a,", ','), (Pieces{"a"}));
    EXPECT_EQ(SplitString("", ','), Pieces{});
    EXPECT_EQ(SplitString("data/share/x", '/', false), (Pieces{"data/", "share/", "x"}));
    EXPECT_EQ(SplitStringCopy("1 2  3", ' '), (Pieces{"1", "2", "", "3"}));
    EXPECT_EQ(SplitStringBy("gameplay::process::undo", "::"), (Pieces{"gameplay", "process", "undo"}));
    EXPECT_EQ(SplitStringBy("::a::", "::"), (Pieces{"", "a"}));
    EXPECT_EQ(SplitStringBy("", "::"), Pieces{});

    std::string path = "a\\b\\c";
    NormalizeSlashes(path);
    EXPECT_EQ(path, "a/b/c");

    auto pts = SplitPoints("1 2|3|4 5");
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0], KEL::KS_POINT(1, 2));
    EXPECT_EQ(pts[1], KEL::KS_POINT(0, 0));
    EXPECT_EQ(pts[2], KEL::KS_POINT(4, 5));
}

TEST(TextUtils, NumberConversions) {
    EXPECT_EQ(FloatToString(0.5f), "0.5");
    EXPECT_EQ(FloatToString(60.0f), "60");
    EXPECT_EQ(FloatToString(1.0f / 3.0f), "0.333333");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(UIntToString(4000000000u), "4000000000");
    EXPECT_EQ(IntToWString(-7), u"-7");
    EXPECT_EQ(BoolToString(true), "1");

    struct Case { const char* text; int value; };
    const Case ints[] = {{"12abc", 12}, {"abc", 0}, {"  -5", -5}, {"", 0},
                         {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const Case& c : ints) EXPECT_EQ(StringToInt(c.text), c.value) << c.text;

    int out = 77;
    EXPECT_FALSE(ParseInt("x", out));
    EXPECT_EQ(out, 77);
    float f = 0;
    EXPECT_TRUE(ParseFloat("2.5e1x", f));
    EXPECT_EQ(f, 25.0f);
    unsigned u = 3;
    EXPECT_FALSE(ParseUInt("-1", u));
    EXPECT_TRUE(ParseUInt("99999999999", u));  // held to 32 bits
    EXPECT_EQ(u, 4294967295u);

    EXPECT_TRUE(StringToBool("true"));
    EXPECT_FALSE(StringToBool("TRUE"));
    EXPECT_TRUE(StringToBool("2"));
    EXPECT_FALSE(StringToBool("0"));
    EXPECT_FALSE(StringToBool("false"));

    EXPECT_EQ(ParseHexUInt("ff00ff00"), 0xFF00FF00u);
    EXPECT_EQ(ParseHexUInt("xyz"), 0u);
    EXPECT_EQ(ParseHexUInt("123456789ab"), 0xFFFFFFFFu);

    for (const char* t : {"1", "true", "T", "yes", "Y"}) EXPECT_TRUE(IsTrueText(t)) << t;
    for (const char* t : {"0", "false", "", "n"}) EXPECT_FALSE(IsTrueText(t)) << t;
    EXPECT_FALSE(IsTrueText(static_cast<const char*>(nullptr)));
}

TEST(TextUtils, AnchorsAndPlatforms) {
    const char* names[] = {"HS_UL", "HS_MU", "HS_UR", "HS_ML", "HS_MID", "HS_MR", "HS_DL", "HS_MD", "HS_DR"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ParseHotSpot(names[i]), i);
    EXPECT_EQ(ParseHotSpot("hs_ul"), 4);
    EXPECT_EQ(ParseHotSpot(""), 4);

    struct Case { const char* text; int cls; };
    const Case cases[] = {{"OSX", 1}, {"osx", 1}, {"iPhone", 2}, {"Android", 3}, {"a", 3}, {"Windows", 0}, {"", 0}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyPlatform(c.text), c.cls) << c.text;
}

TEST(TextUtils, FormatTime) {
    EXPECT_EQ(FormatTime(59.9f), u"00:59");
    EXPECT_EQ(FormatTime(3600.0f), u"01:00:00");
    EXPECT_EQ(FormatTime(3725.5f), u"01:02:05");
    EXPECT_EQ(FormatTime(0.0f), u"00:00");
    EXPECT_EQ(FormatTime(NAN), u"00:00");
    EXPECT_EQ(FormatTime(1e30f), u"596523:14:07");  // held to the int range
}

TEST(TextUtils, FormatWide) {
    char16_t buf[64];
    EXPECT_EQ(FormatWide(buf, 5, u"%d", 123456), -1);
    EXPECT_EQ(std::u16string(buf), u"1234");
    EXPECT_EQ(FormatWide(buf, 64, u"%05d", 42), 5);
    EXPECT_EQ(std::u16string(buf), u"00042");
    EXPECT_EQ(FormatWide(buf, 64, u"%3s|", u"x"), 4);
    EXPECT_EQ(std::u16string(buf), u"  x|");
    EXPECT_EQ(FormatWide(buf, 64, u"100%% %i of %d", 3, 7), 11);
    EXPECT_EQ(std::u16string(buf), u"100% 3 of 7");
    EXPECT_EQ(FormatWide(buf, 64, u"%.2f s", 1.5), 6);
    EXPECT_EQ(std::u16string(buf), u"1.50 s");
    EXPECT_EQ(FormatWide(buf, 64, u"%ld", -12), 3);
    EXPECT_EQ(std::u16string(buf), u"-12");
    // Unknown letters are written as themselves and take no argument.
    EXPECT_EQ(FormatWide(buf, 64, u"%u-%d", 5), 3);
    EXPECT_EQ(std::u16string(buf), u"u-5");

    // Capacity 0 or no format: nothing happens.
    buf[0] = u'Z';
    EXPECT_EQ(FormatWide(buf, 0, u"abc"), 0);
    EXPECT_EQ(buf[0], u'Z');
    EXPECT_EQ(FormatWide(buf, 10, static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(buf[0], u'Z');

    // A null text stops formatting where it stands.
    EXPECT_EQ(FormatWide(buf, 64, u"ab%scd", static_cast<const char16_t*>(nullptr)), 0);
    EXPECT_EQ(std::u16string(buf), u"ab");

    // A template from data with more conversions than arguments is safe.
    EXPECT_EQ(FormatWide(buf, 64, u"%d + %d = %s", 1), 7);
    EXPECT_EQ(std::u16string(buf), u"1 +  = ");

    // A double under "d" is held to the int range; NaN writes 0.
    EXPECT_EQ(FormatWide(buf, 64, u"%d|%d|%i|%d", 1e300, -1e300, NAN, -7.9), 27);
    EXPECT_EQ(std::u16string(buf), u"2147483647|-2147483648|0|-7");

    EXPECT_EQ(FormatWideString(16, u"%s: %d", std::u16string(u"lives"), 3), u"lives: 3");
}

TEST(TextUtils, Utf8AndWide) {
    EXPECT_EQ(Utf8ToWide("Ошибка"), u"Ошибка");
    EXPECT_EQ(WideToUtf8(u"Файл"), "Файл");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(WideToUtf8(std::u16string(u"\xD83D\xDE00")), "\xF0\x9F\x98\x80");
    // Malformed and truncated sequences become U+FFFD and never read past the end.
    EXPECT_EQ(Utf8ToWide("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xFF" "b"), u"\uFFFDb");
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextUtils, LinesShowNoControlCharacters) {
    struct Case {
        std::string in, escaped;
    };
    const Case cases[] = {
        {"plain name", "plain name"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"two\nlines\r\ttab", "two\\x0alines\\x0d\\x09tab"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"csi \xc2\x9b" "31m", "csi \\u009b31m"},                     // C1 control in UTF-8
        {"\xc3\xa9t\xc3\xa9 \xd0\x96", "\xc3\xa9t\xc3\xa9 \xd0\x96"},  // letters stay
        {"\xf0\x9f\x98\x80 \xe2\x82\xac", "\xf0\x9f\x98\x80 \xe2\x82\xac"},  // so do signs, in 3 and 4 bytes
        // Bytes of no valid sequence, each on its own.
        {"latin-1 \x9b" "2J", "latin-1 \\x9b2J"},                   // 0x9b alone: CSI on an 8-bit terminal
        {"\x80\x85\x9f", "\\x80\\x85\\x9f"},                    // lone continuation bytes
        {"caf\xe9", "caf\\xe9"},                                   // Latin-1 letter
        {"cut \xc2", "cut \\xc2"},                                   // truncated at the end
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"cut \xf0\x9f\x98", "cut \\xf0\\x9f\\x98"},
        {"\xc2" "A", "\\xc2A"},                                      // lead without continuation
        {"\xc0\x9b", "\\xc0\\x9b"},                                 // overlong ESC-like forms
        {"\xc1\x9b", "\\xc1\\x9b"},
        {"\xe0\x82\x9b", "\\xe0\\x82\\x9b"},
        {"\xf0\x80\x80\x9b", "\\xf0\\x80\\x80\\x9b"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                     // a surrogate (U+D800)
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},           // above U+10FFFF
        {"\xf8\x88\x80\x80\x80 \xfe\xff", "\\xf8\\x88\\x80\\x80\\x80 \\xfe\\xff"},
        {"\xc3\xa9\xe9\xc3\xa9", "\xc3\xa9\\xe9\xc3\xa9"},         // valid around invalid
        // Valid characters that are not shown: separators, direction controls.
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"},
        {"\xe2\x80\xae" "evil\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c",
         "\\u202eevil\\u2066\\u2069\\u200f\\u061c"},
        {"\xe2\x80\x8b \xef\xbb\xbf", "\xe2\x80\x8b \xef\xbb\xbf"},  // only those few
    };
    for (const Case& c : cases) EXPECT_EQ(EscapedForLine(c.in), c.escaped) << c.escaped;
    // Whatever goes in, what comes out is printable ASCII or valid UTF-8
    // with no C1 control: every byte value, alone and after each lead.
    for (int first = 0; first < 256; ++first)
        for (int second : {-1, 0x1b, 0x80, 0x9b, 0xbf}) {
            std::string in(1, static_cast<char>(first));
            if (second >= 0) in += static_cast<char>(second);
            const std::string out = EscapedForLine(in);
            for (std::size_t i = 0; i < out.size(); ++i) {
                const unsigned char b = static_cast<unsigned char>(out[i]);
                ASSERT_TRUE(b >= 0x20 && b != 0x7f) << first << " " << second;
                if (b >= 0x80 && b <= 0xbf) {
                    ASSERT_GT(i, 0u) << first << " " << second;
                    const unsigned char before = static_cast<unsigned char>(out[i - 1]);
                    ASSERT_GE(before, 0x80) << "a continuation byte that starts a character: " << first;
                    ASSERT_FALSE(before == 0xc2 && b <= 0x9f) << "a C1 control: " << first;
                }
            }
        }
    // The cut counts the file's bytes, never splits a character, and escapes
    // what it keeps.
    EXPECT_EQ(ShownInLine("\x1b[31mred", 40), "\\x1b[31mred");
    EXPECT_EQ(ShownInLine(std::string(38, 'a') + "\x1b\x1b\x1b", 40), std::string(38, 'a') + "\\x1b\\x1b...");
    EXPECT_EQ(ShownInLine("ab\xd0\x96", 3), "ab...");
    // Bytes of no character are cut one by one, never all dropped.
    EXPECT_EQ(ShownInLine(std::string(10, '\x9b'), 3), "\\x9b\\x9b\\x9b...");
    EXPECT_EQ(ShownInLine("a\xe2\x82\xac\xe2\x82", 5), "a\xe2\x82\xac\\xe2...");
}

// The guard before the terminal leaves what the escaper made as it is and
// escapes what a caller forgot to.
TEST(TextUtils, TheLastGuardKeepsEscapedTextAndBackslashes) {
    struct Case {
        std::string in, guarded;
        bool keepLineBreaks;
    };
    const Case cases[] = {
        {"files: \"" + EscapedForLine("a\\b\x1b\x9b") + "\": not saved", "files: \"a\\\\b\\x1b\\x9b\": not saved", false},
        {"raw \x1b[2J \x9b \xc2\x9b", "raw \\x1b[2J \\x9b \\u009b", false},
        {"two\nlines", "two\\x0alines", false},
        {"box\ntext\r\n", "box\ntext\\x0d\n", true},
        {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(GuardedForTerminal(c.in, c.keepLineBreaks), c.guarded) << c.guarded;
    for (const Case& c : cases) EXPECT_EQ(GuardedForTerminal(c.guarded, c.keepLineBreaks), c.guarded) << "twice";
}

// A line on standard error is guarded whatever its arguments hold, and is
// one line with its own break.
TEST(TextUtils, ErrorLinesAreGuardedAndWholeLines) {
    testing::internal::CaptureStderr();
    ErrorLine("players: \"%s\": %d %s", "a\x9b" "b", 7, "\x1b[2J\nnext");
    ErrorText("Caption: first\nsecond \x9b");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "players: \"a\\x9bb\": 7 \\x1b[2J\\x0anext\nCaption: first\nsecond \\x9b\n");
}

namespace {

// Characters as the text utilities count them.
std::size_t CharacterCount(const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); at += Utf8CharacterAt(text, at)) ++n;
    return n;
}

// The characters of the word (a run of neither blanks nor line breaks)
// around each place of text, at its start: 0 at a blank.
std::vector<std::size_t> WordCharacters(const std::string& text) {
    std::vector<std::size_t> counts(text.size() + 1, 0);
    for (std::size_t from = 0; from < text.size();) {
        if (text[from] == ' ' || text[from] == '\n') {
            ++from;
            continue;
        }
        std::size_t to = from, n = 0;
        while (to < text.size() && text[to] != ' ' && text[to] != '\n') {
            to += Utf8CharacterAt(text, to);
            ++n;
        }
        std::fill(counts.begin() + static_cast<std::ptrdiff_t>(from), counts.begin() + static_cast<std::ptrdiff_t>(to), n);
        from = to;
    }
    return counts;
}

const std::string kUser = "\xD0\x9F\xD0\xBE\xD0\xBB\xD1\x8C\xD0\xB7\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x82\xD0\xB5\xD0\xBB\xD1\x8C";  // "Пользователь"

}  // namespace

// Every character is kept, in lines of at most the width: the lines put
// together are the text itself (blanks, runs of them, leading and trailing
// ones, line breaks), and a line is broken inside a word only when the word
// is longer than a line; else the next word did not fit.
TEST(TextUtils, WrappingKeepsEveryCharacterInLinesOfTheWidth) {
    std::string cyrillic;  // 240 letters, no blank: 2 bytes a letter
    for (int i = 0; i < 20; ++i) cyrillic += kUser;
    std::string odd;  // "a" then U+009B, whose second byte a byte count would part from its first
    for (int i = 0; i < 90; ++i) odd += "a\xC2\x9B";
    const std::string cases[] = {
        "Your saved profiles in \"/home/a/.local/share/Torvane/Lattix/players.xml\" could not be read.",
        "Your saved profiles in \"/home/a  b/.local/share/Torvane/Lattix/players.xml\" could not be read.",
        "   three blanks lead, two trail  ",
        "a" + std::string(130, ' ') + "b",
        "\"/tmp/My Games/\xC3\x91" "and\xC3\xBA's $5 `best` puzzles/vantor/build/user/players.xml\"",
        std::string(200'000, 'w'),
        "short " + std::string(130, 'a') + "/" + std::string(10, 'b') + "\n\nnext paragraph\n",
        "\"/home/" + cyrillic + "/Torvane/Lattix/players.xml\"",
        kUser + " " + kUser + "  " + kUser + "   " + kUser,
        odd,
        "x" + odd,
        "bytes of no character: \xFF\xFE \xC3 \x80\x80 end",
        "\xF0\x9F\x99\x82" + std::string(63, 'z') + "\xF0\x9F\x99\x82\xF0\x9F\x99\x82",
        "\n",
        "",
    };
    for (const std::string& text : cases) {
        for (const std::size_t width : {1u, 2u, 3u, 7u, 12u, 64u}) {
            SCOPED_TRACE(text.substr(0, 40) + " in " + std::to_string(width));
            const std::vector<std::string> lines = Utf8WrappedLines(text, width);
            const std::vector<std::size_t> word = WordCharacters(text);
            std::string joined, broken;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                ASSERT_FALSE(line.empty());
                joined += line;
                broken += line;
                const bool ownBreak = line.back() == '\n';
                EXPECT_EQ(line.find('\n'), ownBreak ? line.size() - 1 : std::string::npos) << line;
                EXPECT_LE(CharacterCount(ownBreak ? line.substr(0, line.size() - 1) : line), width) << line;
                if (ownBreak || i + 1 == lines.size()) continue;
                broken += '\n';
                const std::string& next = lines[i + 1];
                if (line.back() != ' ' && next.front() != ' ') {
                    // Cut inside a word: the word is longer than a line.
                    EXPECT_GT(word[joined.size()], width) << line << "|" << next;
                } else if (line.back() == ' ' && next.front() != ' ') {
                    // At a blank: the next word, with the blank after it, did not fit.
                    std::size_t end = joined.size();
                    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
                    const bool blankAfter = end < text.size() && text[end] == ' ';
                    EXPECT_GT(CharacterCount(line) + word[joined.size()] + (blankAfter ? 1 : 0), width) << line << "|" << next;
                } else {
                    // A blank that did not fit begins the next line.
                    EXPECT_EQ(CharacterCount(line), width) << line << "|" << next;
                }
            }
            EXPECT_EQ(joined, text);
            EXPECT_EQ(Utf8Wrapped(text, width), broken);
        }
    }
    // A line never ends inside a character.
    for (const std::string& line : Utf8WrappedLines("\"/home/" + cyrillic + "/x\xF0\x9F\x99\x82\"", 7))
        EXPECT_EQ(WideToUtf8(Utf8ToWide(line)), line) << line;
}

// Where the lines break.
TEST(TextUtils, WrappingBreaksAtBlanksThenAfterSlashes) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* text;
        std::size_t width;
        Lines lines;
    } cases[] = {
        {"one two three", 8, {"one two ", "three"}},
        {"/home/a  b/x", 8, {"/home/a ", " b/x"}},  // the second blank did not fit
        {"a  b", 2, {"a ", " b"}},
        {"  lead and trail  ", 6, {"  ", "lead ", "and ", "trail "," "}},
        {"aaa bbbb cc", 8, {"aaa ", "bbbb cc"}},  // a blank stays at the end of its line
        {"a/b/c xxxxxxxxxxxxxxxxx", 8, {"a/b/c ", "xxxxxxxx", "xxxxxxxx", "x"}},
        {"ab/cdefgh/ij", 6, {"ab/", "cdefgh", "/ij"}},  // after a "/", but never the line's first
        {"/abcdefgh", 4, {"/abc", "defg", "h"}},
        {"one two\n\nthree", 4, {"one ", "two\n", "\n", "thre", "e"}},
        {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F", 4, {"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", " \xD0\x9F"}},
        {"", 4, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8WrappedLines(c.text, c.width), c.lines) << c.text;
    }
    EXPECT_EQ(Utf8Wrapped("one two\n\nthree", 4), "one \ntwo\n\nthre\ne");
    EXPECT_EQ(Utf8Wrapped("abc", 0), "a\nb\nc");
}
