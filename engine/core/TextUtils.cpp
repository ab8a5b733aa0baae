/*
 * Converts between values and text, splits and wraps text, moves it between UTF-8 and UTF-16,
 * prints error lines to stderr and formats wide text into a fixed buffer. Number parsers skip
 * leading blanks, accept trailing junk and clamp to the target range. Everything that walks UTF-8
 * rests on one decoder, which answers 0 for a bad byte; callers then step a single byte, so broken
 * input is replaced or escaped and the walk still moves on. Error output passes through one
 * escaping routine before it is written. The functions keep no state between calls.
 */
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// Shared by the number writers. A float gets the stream's default six significant digits, so
// 1234567.0f becomes "1.23457e+06" and may not read back as the same value.
template <typename T>
std::string StreamText(T value) {
    std::ostringstream out;
    // The global locale could add digit grouping or a decimal comma, which the parsers here would
    // stop at.
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Widens char by char without decoding, so it suits only ASCII; its callers pass digits and a
// minus sign.
std::u16string AsciiToWide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Stops at the terminating zero at the latest, so a text of blanks yields a pointer to its end and
// the parsers then find no number.
const char* SkipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    return p;
}

}  // namespace

// ---- numbers <-> text ----------------------------------------------------------

std::string IntToString(int value) { return StreamText(value); }
std::string UIntToString(unsigned value) { return StreamText(value); }
std::string FloatToString(float value) { return StreamText(value); }
// Writes digits, not words; StringToBool and IsTrueText both read these back.
std::string BoolToString(bool value) { return value ? "1" : "0"; }
std::u16string IntToWString(int value) { return AsciiToWide(IntToString(value)); }
std::u16string UIntToWString(unsigned value) { return AsciiToWide(UIntToString(value)); }

// strtol and friends read exactly what stream extraction reads for decimal
// numbers, in the C locale, and report overflow instead of wrapping.
bool ParseInt(const std::string& text, int& out) {
    // The parsers compare end with this position, after the blanks: equality means that no digit
    // was read.
    const char* start = SkipBlanks(text.c_str());
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(start, &end, 10);
    // On failure out keeps its old value, which lets a caller preset a default.
    if (end == start) return false;
    // Parsing is done in 64 bits and then held to int: "3000000000" gives 2147483647. Text beyond
    // 64 bits is already saturated by strtoll and lands on the same limits.
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) v = std::numeric_limits<int>::min();
    out = static_cast<int>(v);
    return true;
}

bool ParseUInt(const std::string& text, unsigned& out) {
    const char* start = SkipBlanks(text.c_str());
    // strtoull would accept "-1" and wrap it to a huge value, so the sign is refused before the
    // call.
    if (*start == '-') return false;  // an unsigned number has no sign
    char* end = nullptr;
    unsigned long long v = std::strtoull(start, &end, 10);
    if (end == start) return false;
    if (v > std::numeric_limits<unsigned>::max()) v = std::numeric_limits<unsigned>::max();
    out = static_cast<unsigned>(v);
    return true;
}

bool ParseFloat(const std::string& text, float& out) {
    const char* start = SkipBlanks(text.c_str());
    char* end = nullptr;
    double v = std::strtod(start, &end);
    if (end == start) return false;
    out = static_cast<float>(v);
    return true;
}

// Text without a number and the text "0" both give 0; use ParseInt where the difference matters.
int StringToInt(const std::string& text) {
    int v = 0;
    return ParseInt(text, v) ? v : 0;
}

float StringToFloat(const std::string& text) {
    float v = 0.0f;
    return ParseFloat(text, v) ? v : 0.0f;
}

// The two words must match exactly. Other text counts as a number, so "2" is true, while "True"
// and "yes" hold no digits and are false. IsTrueText judges differently.
bool StringToBool(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return StringToInt(text) != 0;
}

// The "0x" prefix is optional: "ff" and "0xFF" both give 255. Text with no hex digit gives 0, and
// larger values stop at 0xFFFFFFFF.
uint32_t ParseHexUInt(const std::string& text) {
    const char* start = SkipBlanks(text.c_str());
    char* end = nullptr;
    unsigned long long v = std::strtoull(start, &end, 16);
    if (end == start) return 0;
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    return static_cast<uint32_t>(v);
}

// Looks at the first character alone, without skipping blanks: "yes", "True" and "10" are true, "
// 1" and "2" are false. Null and empty text are false.
bool IsTrueText(const char* text) {
    if (!text) return false;
    const char c = text[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

bool IsTrueText(const std::string& text) { return IsTrueText(text.c_str()); }

// ---- splitting -------------------------------------------------------------------

namespace {

// Cuts at every delimiter; keepDelimiter leaves it at the end of its piece.
std::deque<std::string> SplitAt(const std::string& text, const std::string& delimiter, bool keepDelimiter) {
    std::deque<std::string> pieces;
    // An empty delimiter is found at every position with length 0, so start would never advance;
    // the whole text becomes one piece instead.
    if (delimiter.empty()) {
        if (!text.empty()) pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    // The loop ends once start reaches the end, so a trailing delimiter adds no empty piece:
    // "a,b," gives "a" and "b". Inner and leading ones do: ",a,,b" gives "", "a", "", "b". Empty
    // text gives no pieces.
    while (start < text.size()) {
        std::size_t pos = text.find(delimiter, start);
        if (pos == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, pos - start + (keepDelimiter ? delimiter.size() : 0)));
        start = pos + delimiter.size();
    }
    return pieces;
}

}  // namespace

// The flag is inverted on the way to SplitAt. With dropDelimiter false, "a,b" gives "a," and "b";
// the last piece has a delimiter only if the text ends in one.
std::deque<std::string> SplitString(const std::string& text, char delimiter, bool dropDelimiter) {
    return SplitAt(text, std::string(1, delimiter), !dropDelimiter);
}

std::deque<std::string> SplitStringCopy(const std::string& text, char delimiter) {
    return SplitAt(text, std::string(1, delimiter), false);
}

std::deque<std::string> SplitStringBy(const std::string& text, const std::string& delimiter) {
    return SplitAt(text, delimiter, false);
}

void NormalizeSlashes(std::string& text) {
    for (char& c : text)
        if (c == '\\') c = '/';
}

std::vector<KEL::KS_POINT> SplitPoints(const std::string& text) {
    std::vector<KEL::KS_POINT> points;
    // An empty piece between two bars still adds a point, so positions in the result match
    // positions in the text.
    for (const std::string& piece : SplitString(text, '|')) {
        KEL::KS_POINT p;
        p.Parse(piece);
        points.push_back(p);
    }
    return points;
}

// The result is the position in the table, so the order of the names is part of the contract.
// Matching is exact, and unknown or empty text gives 4, the same as "HS_MID".
int ParseHotSpot(const std::string& text) {
    static const char* const names[9] = {"HS_UL", "HS_MU", "HS_UR", "HS_ML", "HS_MID",
                                         "HS_MR", "HS_DL", "HS_MD", "HS_DR"};
    for (int i = 0; i < 9; ++i)
        if (text == names[i]) return i;
    return 4;
}

// Decides by the first letter alone, in either case; whatever follows is ignored. Empty text and
// other letters give 0.
int ClassifyPlatform(const std::string& text) {
    if (text.empty()) return 0;
    switch (text[0]) {
        case 'O': case 'o': return 1;
        case 'I': case 'i': return 2;
        case 'A': case 'a': return 3;
        default: return 0;
    }
}

// Fractions are cut off, and hours appear only when they are not 0: 3725.9 gives "01:02:05" (3725
// % 3600 = 125, so 2 minutes and 5 seconds), while 65 gives "01:05".
std::u16string FormatTime(float seconds) {
    // Saturate so that absurd values cannot overflow the integer maths.
    double s = seconds;
    // NaN must go first: it fails both range comparisons below and would reach the int conversion,
    // which is undefined for it.
    if (std::isnan(s)) s = 0.0;
    if (s < -2147483647.0) s = -2147483647.0;
    if (s > 2147483647.0) s = 2147483647.0;
    const int total = static_cast<int>(s);
    const int hours = static_cast<int>(s / 3600.0);
    const int minutes = (total % 3600) / 60;
    const int secs = total % 60;
    char buf[64];
    if (hours != 0)
        std::snprintf(buf, sizeof buf, "%0*i:%0*i:%0*i", 2, hours, 2, minutes, 2, secs);
    else
        std::snprintf(buf, sizeof buf, "%0*i:%0*i", 2, minutes, 2, secs);
    return Utf8ToWide(buf);
}

// ---- wide text ---------------------------------------------------------------------

std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, uint32_t& cp) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const std::size_t n = text.size() - at;
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 are left out because they could only spell values below 0x80, which fit in one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
        if (lead == 0xED) high = 0x9F;  // surrogates U+D800..U+DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong below U+10000
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        // A continuation byte standing alone, or a lead byte that no valid sequence can have.
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end of the text is refused before
    // its second byte is looked at.
    if (n < length || p[1] < low || p[1] > high) return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. Each
    // later byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    return length;
}

// Counts an invalid byte as a character of its own. The result is never 0, which the loops that
// advance by it depend on.
std::size_t Utf8CharacterAt(const std::string& text, std::size_t at) {
    uint32_t cp = 0;
    return std::max<std::size_t>(1, Utf8SequenceAt(text, at, cp));
}

namespace {

// Where each line of Utf8WrappedLines ends: one past its last byte.
std::vector<std::size_t> WrappedLineEnds(const std::string& text, std::size_t width) {
    // With width 0 the inner loop could cut before taking a character, and start would stay put
    // forever.
    if (width == 0) width = 1;
    std::vector<std::size_t> ends;
    std::size_t start = 0;
    while (start < text.size()) {
        // afterBlank: the last place after a blank in the line; afterSlash:
        // the last place after a "/" that is not the line's first character.
        std::size_t at = start, characters = 0, afterBlank = 0, afterSlash = 0;
        for (;;) {
            if (at == text.size()) {
                ends.push_back(at);
                return ends;
            }
            // Tested before the width, so a line break right after a full line belongs to that
            // line and makes no empty one. The break itself is counted in the line's end.
            if (text[at] == '\n') {
                start = at + 1;
                break;
            }
            // Only looks back within the current line, so any value stored is above 0, and 0 can
            // mean that no blank was seen.
            if (at > start && text[at - 1] == ' ') afterBlank = at;
            if (characters == width) {
                // Without a blank in the line, it is all one word, cut after a
                // "/" when it is longer than the line; a blank next to a word
                // that fills the line begins the next one.
                if (afterBlank != 0)
                    start = afterBlank;
                else if (text[at] != ' ' && afterSlash != 0)
                    start = afterSlash;
                else
                    start = at;
                break;
            }
            if (text[at] == '/' && at > start) afterSlash = at + 1;
            at += Utf8CharacterAt(text, at);
            ++characters;
        }
        // Start has moved past the old line start on every path here, so the ends rise strictly
        // and no line is empty.
        ends.push_back(start);
    }
    return ends;
}

}  // namespace

// Blanks and line breaks stay in their lines, so joining the lines gives back the text unchanged.
std::vector<std::string> Utf8WrappedLines(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (const std::size_t end : WrappedLineEnds(text, width)) {
        lines.push_back(text.substr(from, end - from));
        from = end;
    }
    return lines;
}

// Same cuts as Utf8WrappedLines, but as one text with breaks inserted: "ab cd" at width 3 becomes
// "ab \ncd".
std::string Utf8Wrapped(const std::string& text, std::size_t width) {
    const std::vector<std::size_t> ends = WrappedLineEnds(text, width);
    std::string out;
    out.reserve(text.size() + ends.size());
    std::size_t from = 0;
    for (const std::size_t end : ends) {
        out.append(text, from, end - from);
        // A line that already ends in a break gets no second one, and nothing is added after the
        // last line. Reading end - 1 is fine because each end is at least 1.
        if (end < text.size() && text[end - 1] != '\n') out += '\n';
        from = end;
    }
    return out;
}

std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        uint32_t c = 0;
        const std::size_t length = Utf8SequenceAt(text, i, c);
        // Each undecodable byte becomes one replacement character, and decoding resumes at the
        // very next byte, so valid text after it survives.
        if (length == 0) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += length;
        // Values above 0xFFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800
        // + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// The reverse of Utf8ToWide for well-formed text. The reserve is only a first guess, since one
// unit can take up to three bytes.
std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate joins with a low one directly after it; the extra step of i keeps the
        // low half from being read again as a lone surrogate.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string WideFromAscii(const char* text) { return text ? Utf8ToWide(text) : std::u16string(); }

// Counts 16-bit units up to the terminator, so a surrogate pair counts as 2.
std::size_t WideLength(const char16_t* text) {
    if (!text) return 0;
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

namespace {

// Valid characters above U+009F that a reader cannot see and that change
// how a line reads: separators that break it, marks and overrides that turn
// its direction.
bool IsHiddenFormatting(uint32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

// Writes exactly the given number of digits, highest first, with leading zeros: 0x1B with 2 digits
// after "\x" gives "\x1b". Bits above those digits would be lost, so callers pick digits to fit
// the value.
void AppendHex(std::string& out, const char* prefix, uint32_t value, int digits) {
    static const char kHex[] = "0123456789abcdef";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// Doubling backslashes keeps a real one distinct from the start of an escape; leaving them single
// keeps paths readable but makes the two look alike.
struct KSEscapeRules {
    bool doubleBackslash;
    bool keepLineBreaks;
};

std::string Escaped(const std::string& text, KSEscapeRules rules) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const std::size_t length = Utf8SequenceAt(text, i, cp);
        if (length == 0) {
            AppendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);  // one byte, and the next is looked at afresh
            ++i;
            continue;
        }
        // Must come before the control test, which would otherwise turn the line break into
        // "\x0a".
        if (cp == '\n' && rules.keepLineBreaks)
            out += '\n';
        else if (cp < 0x20 || cp == 0x7F)
            AppendHex(out, "\\x", cp, 2);
        else if (cp == '\\')
            out += rules.doubleBackslash ? "\\\\" : "\\";
        else if ((cp >= 0x80 && cp <= 0x9F) || IsHiddenFormatting(cp))
            AppendHex(out, "\\u", cp, 4);
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

}  // namespace

// Backslashes stay single here, so the result is for reading and cannot be turned back reliably.
std::string GuardedForTerminal(const std::string& text, bool keepLineBreaks) {
    return Escaped(text, {false, keepLineBreaks});
}

namespace {

void WriteGuarded(const std::string& text, bool keepLineBreaks) {
    // The closing break is added after the escaping, so it stays a real one even when breaks
    // inside the text are escaped.
    const std::string line = GuardedForTerminal(text, keepLineBreaks) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string EscapedForLine(const std::string& text) { return Escaped(text, {true, false}); }

// The limit applies to the bytes of the source; escapes and the "..." can make the result longer.
// For "aé" (3 bytes) and a limit of 2, the two-byte character does not fit, so the result is
// "a...".
std::string ShownInLine(const std::string& text, std::size_t most) {
    if (text.size() <= most) return EscapedForLine(text);
    // The cut falls between two characters (a byte of no valid sequence is
    // a character of its own), the last whole one before most bytes.
    std::size_t end = 0;
    for (;;) {
        const std::size_t length = Utf8CharacterAt(text, end);
        if (end + length > most) break;
        end += length;
    }
    return EscapedForLine(text.substr(0, end)) + "...";
}

// Formats in two passes: the first only measures, the second fills a string of that size. A line
// break in the message comes out as "\x0a", so one call prints one line; ErrorText keeps breaks.
void ErrorLine(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken beforehand.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative size, and an empty line is printed.
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(&text[0], text.size() + 1, format, again);
    va_end(again);
    WriteGuarded(text, false);
}

void ErrorText(const std::string& text) { WriteGuarded(text, true); }

std::string MakeEmptyString() { return std::string(); }

// ---- bounded wide formatter -----------------------------------------------------------

namespace {

// Writes into the caller's buffer, never past capacity - 1 characters.
class WideWriter {
public:
    // Writes the terminator at once, so the capacity must be at least 1; FormatWideArgs checks
    // that before creating the writer.
    WideWriter(char16_t* buffer, std::size_t capacity) : buf_(buffer), cap_(capacity) { buf_[0] = 0; }
    bool Put(char16_t c) {
        // One place is kept for the terminator: a capacity of 4 holds 3 characters. The buffer is
        // terminated after every call, also after a refused one.
        if (len_ + 1 >= cap_) {
            full_ = true;
            return false;
        }
        buf_[len_++] = c;
        buf_[len_] = 0;
        return true;
    }
    bool Put(const std::string& ascii) {
        // Going through unsigned char stops a negative char from being sign-extended into a
        // different 16-bit value.
        for (char c : ascii)
            if (!Put(static_cast<char16_t>(static_cast<unsigned char>(c)))) return false;
        return true;
    }
    bool Pad(char16_t c, int count) {
        for (int i = 0; i < count; ++i)
            if (!Put(c)) return false;
        return true;
    }
    bool full() const { return full_; }
    int length() const { return static_cast<int>(len_); }

private:
    char16_t* buf_;
    std::size_t cap_;
    std::size_t len_ = 0;
    bool full_ = false;
};

}  // namespace

// Handles "%%" and the conversions s, d, i and f, with zero flag, width, precision and one "l".
// Returns the length written, or -1 when the buffer is too small, with the part that fitted left
// in it. Unusable buffer or format pointers and a capacity of 0 give 0.
int FormatWideArgs(char16_t* buffer, std::size_t capacity, const char16_t* format, const KSFormatArg* args,
                   std::size_t argCount) {
    if (capacity == 0 || !format || !buffer) return 0;
    WideWriter w(buffer, capacity);
    std::size_t next = 0;
    const char16_t* p = format;
    while (*p) {
        if (*p != u'%') {
            if (!w.Put(*p++)) return -1;
            continue;
        }
        // Remembered so that the f case can hand the whole conversion to the C formatter.
        const char16_t* convStart = p;
        ++p;
        if (*p == u'%') {
            if (!w.Put(u'%')) return -1;
            ++p;
            continue;
        }
        bool zero = false;
        int width = 0;
        int precision = -1;
        if (*p == u'0') {
            zero = true;
            ++p;
        }
        while (*p >= u'0' && *p <= u'9') {
            // Digits stop counting once the value reaches 4096, so a long run of them cannot
            // overflow the int; the largest possible width is 40959.
            if (width < 4096) width = width * 10 + (*p - u'0');
            ++p;
        }
        if (*p == u'.') {
            ++p;
            precision = 0;
            while (*p >= u'0' && *p <= u'9') {
                if (precision < 4096) precision = precision * 10 + (*p - u'0');
                ++p;
            }
        }
        if (*p == u'l') ++p;
        const char16_t letter = *p;
        if (letter == 0) break;  // a lone "%" at the end
        ++p;
        const KSFormatArg* arg = nullptr;
        // Only these letters take an argument, so an unknown conversion does not shift the ones
        // after it.
        if (letter == u's' || letter == u'd' || letter == u'i' || letter == u'f') {
            if (next < argCount) arg = &args[next++];
            if (!arg) continue;  // no argument: the conversion writes nothing
        }
        switch (letter) {
            case u's': {
                // An argument of the wrong kind writes nothing but is used up, so later
                // conversions still meet their own arguments.
                if (arg->kind != KSFormatArg::Kind::Text) break;
                // A null text ends the whole call with 0, although text written before it remains
                // in the buffer.
                if (!arg->s) return 0;  // buffer stays terminated where it stands
                const int len = static_cast<int>(WideLength(arg->s));
                if (len < width && !w.Pad(u' ', width - len)) return -1;
                for (const char16_t* s = arg->s; *s; ++s)
                    if (!w.Put(*s)) return -1;
                break;
            }
            case u'd':
            case u'i': {
                if (arg->kind == KSFormatArg::Kind::Text) break;
                // A double given for an int conversion is held to the int range
                // (NaN writes 0) instead of an undefined conversion.
                long long v = arg->i;
                if (arg->kind == KSFormatArg::Kind::Double) {
                    const double d = arg->d;
                    v = std::isnan(d) ? 0
                        : d >= 2147483647.0 ? 2147483647LL
                        : d <= -2147483648.0 ? -2147483648LL
                        : static_cast<long long>(d);
                }
                const bool negative = v < 0;
                // Adding 1 before negating keeps the lowest 64-bit value from overflowing: -5
                // becomes 4, then 5.
                std::string digits = std::to_string(negative ? -(v + 1) + 1ULL : static_cast<unsigned long long>(v));
                const int shown = static_cast<int>(digits.size()) + (negative ? 1 : 0);
                // Blanks go before the sign and zeros after it: -42 gives "  -42" for "%5d" and
                // "-0042" for "%05d".
                if (!zero && shown < width && !w.Pad(u' ', width - shown)) return -1;
                if (negative && !w.Put(u'-')) return -1;
                if (zero && shown < width && !w.Pad(u'0', width - shown)) return -1;
                if (!w.Put(digits)) return -1;
                break;
            }
            case u'f': {
                if (arg->kind == KSFormatArg::Kind::Text) break;
                const double v = arg->kind == KSFormatArg::Kind::Double ? arg->d : static_cast<double>(arg->i);
                // The conversion text from "%" to "f" goes to the C formatter.
                std::string conversion;
                // The parser let only digits, a dot and an "l" through between "%" and "f", so
                // narrowing loses nothing and the formatter sees exactly one double conversion.
                for (const char16_t* c = convStart; c < p; ++c) conversion.push_back(static_cast<char>(*c));
                char tmp[512];
                std::snprintf(tmp, sizeof tmp, conversion.c_str(), v);
                if (!w.Put(std::string(tmp))) return -1;
                break;
            }
            default:
                // An unknown conversion writes just its letter: "%x" gives "x", and any width
                // before it is dropped.
                if (!w.Put(letter)) return -1;
                break;
        }
    }
    return w.full() ? -1 : w.length();
}
