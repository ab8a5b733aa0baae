#pragma once
// Text and number helpers used all over the engine and the game. Numbers are
// always written and read in the "C" locale, whatever the user's locale is.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Values.h"

// ---- numbers <-> text ----------------------------------------------------
std::string IntToString(int value);
std::string UIntToString(unsigned value);
// Default stream form: six significant digits, no trailing zeros.
std::string FloatToString(float value);
std::string BoolToString(bool value);  // "1" or "0"
std::u16string IntToWString(int value);
std::u16string UIntToWString(unsigned value);

// Stream extraction: leading blanks skipped, reading stops at the first
// character that is not part of the number. Out-of-range values saturate at
// the type's limits. On failure out is left untouched and false is answered.
bool ParseInt(const std::string& text, int& out);
bool ParseUInt(const std::string& text, unsigned& out);
bool ParseFloat(const std::string& text, float& out);
int StringToInt(const std::string& text);    // 0 when not a number
float StringToFloat(const std::string& text);  // 0 when not a number
// "true" -> true, "false" -> false (exact), otherwise StringToInt(text) != 0.
bool StringToBool(const std::string& text);
// Hexadecimal stream extraction; 0 when there is no hex number.
uint32_t ParseHexUInt(const std::string& text);
// Boolean attribute text: true when the first character is 1, t, T, y or Y.
bool IsTrueText(const char* text);
bool IsTrueText(const std::string& text);

// ---- splitting --------------------------------------------------------------
// The text is cut at every delimiter from left to right. Empty pieces between
// adjacent delimiters and before a leading delimiter are kept; a trailing
// delimiter gives no empty last piece; an empty text gives no piece. With
// dropDelimiter = false each piece keeps the delimiter that ended it.
std::deque<std::string> SplitString(const std::string& text, char delimiter, bool dropDelimiter = true);
std::deque<std::string> SplitStringCopy(const std::string& text, char delimiter);
std::deque<std::string> SplitStringBy(const std::string& text, const std::string& delimiter);

// Every backslash becomes "/".
void NormalizeSlashes(std::string& text);
// "x y|x y|..."; a piece with fewer than two numbers gives (0, 0).
std::vector<KEL::KS_POINT> SplitPoints(const std::string& text);

// Anchor names "HS_UL" ... "HS_DR" -> 0..8 (exact); anything else 4.
int ParseHotSpot(const std::string& text);
// First letter of the platform setting: O 1, I 2, A 3 (either case), else 0.
int ClassifyPlatform(const std::string& text);

// "mm:ss", or "hh:mm:ss" from one hour on.
std::u16string FormatTime(float seconds);

// ---- wide text ----------------------------------------------------------------
// UTF-8 <-> UTF-16. Malformed UTF-8 becomes U+FFFD; nothing is read past the
// end of the input.
std::u16string Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
// The valid UTF-8 sequence that begins at text[at]: its length in bytes,
// with its code point in cp; 0 when the bytes there begin none (a stray or
// overlong lead, a surrogate, above U+10FFFF, cut short by the end).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, uint32_t& cp);
// The bytes of the character at text[at] (at < text.size()) as the text
// utilities count characters: a valid sequence, or one byte that begins
// none (each such byte is a character of its own).
std::size_t Utf8CharacterAt(const std::string& text, std::size_t at);
// The text broken into lines of at most width characters (as
// Utf8CharacterAt counts them; a width of 0 counts as 1), for a box that
// does not break lines itself. Nothing is lost or added: the lines, put
// together, are the text byte for byte, so a path or a name keeps every
// blank it has. A line break of the text ends its line and stays at its end
// (the width does not count it). A line is broken at a blank where one
// fits, the blanks staying at the end of their line (a blank that does not
// fit after a word that fills a line begins the next one); a word longer
// than a line is cut after its last "/" that fits (a path: after a
// folder's name), else after width characters; never inside a character.
// Linear in the text.
std::vector<std::string> Utf8WrappedLines(const std::string& text, std::size_t width);
// The text with a line break put in after each of those lines that does
// not end with one.
std::string Utf8Wrapped(const std::string& text, std::size_t width);
std::u16string WideFromAscii(const char* text);
// Length of a zero-terminated UTF-16 text.
std::size_t WideLength(const char16_t* text);
// A text from outside (a file's content, a file name, a player's name) as
// one line of a report on a terminal shows it, so that no text can move the
// cursor, clear the screen or start an escape sequence, and the line stays
// one line:
// - a byte that is not part of valid UTF-8 (a Latin-1 byte, a lone
//   continuation byte, an overlong form, a surrogate, a code point above
//   U+10FFFF, a sequence cut by the end of the text) is written "\xNN";
// - the controls U+0000..U+001F and U+007F are written "\xNN" too, the C1
//   controls U+0080..U+009F (CSI among them) "\u0080".."\u009f", and the
//   few other characters a reader cannot see and that change how a line
//   reads, the line and paragraph separators U+2028, U+2029 and the
//   direction marks, embeddings, overrides and isolates (U+061C, U+200E,
//   U+200F, U+202A..U+202E, U+2066..U+2069), "\uNNNN";
// - a backslash is written "\\", so what an escape shows is never the
//   text's own;
// - every other valid character (letters of any script, signs) stays.
std::string EscapedForLine(const std::string& text);
// The same, cut after most bytes of the text (never inside a character)
// and then followed by "...".
std::string ShownInLine(const std::string& text, std::size_t most = 40);
// The last guard before the terminal: as EscapedForLine, except that a
// backslash stays (so a line made of literal text and escaped pieces is
// written as it is) and, with keepLineBreaks, so do line breaks.
std::string GuardedForTerminal(const std::string& text, bool keepLineBreaks = false);

// One line on standard error, formatted as printf does, guarded
// (GuardedForTerminal: a line break an argument holds is escaped too) and
// written in one piece with its own line break, then flushed: lines of two
// threads never mix, and no argument a caller forgot to escape reaches the
// terminal raw. Every line the engine and the game write to standard error
// goes through here or ErrorText. Quote outside text through EscapedForLine
// or ShownInLine all the same, so that its backslashes read back.
void ErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a text that keeps its line breaks (a headless message box).
void ErrorText(const std::string& text);

std::string MakeEmptyString();

// One typed argument of FormatWide.
struct KSFormatArg {
    enum class Kind { Int, Double, Text };
    Kind kind;
    long long i = 0;
    double d = 0.0;
    const char16_t* s = nullptr;

    KSFormatArg(int v) : kind(Kind::Int), i(v) {}
    KSFormatArg(unsigned v) : kind(Kind::Int), i(v) {}
    KSFormatArg(long v) : kind(Kind::Int), i(v) {}
    KSFormatArg(long long v) : kind(Kind::Int), i(v) {}
    KSFormatArg(double v) : kind(Kind::Double), d(v) {}
    KSFormatArg(float v) : kind(Kind::Double), d(v) {}
    KSFormatArg(const char16_t* v) : kind(Kind::Text), s(v) {}
    KSFormatArg(const std::u16string& v) : kind(Kind::Text), s(v.c_str()) {}
};

// Bounded wide formatter for templates with numbers and texts: %s (wide
// text), %d / %i (int), %f (double, with flags, width and precision), the
// "0" flag, a width, a precision, an ignored "l", and "%%". Writes at most
// capacity - 1 characters and always a terminating zero. Answers the number
// of characters written, -1 when the buffer filled up, 0 when capacity is 0,
// the format is null or a text argument is null. Arguments are typed, so a
// template from data with more conversions than arguments is safe: a
// conversion without an argument writes nothing. Any other conversion
// letter is written as itself and takes no argument.
int FormatWideArgs(char16_t* buffer, std::size_t capacity, const char16_t* format,
                   const KSFormatArg* args, std::size_t argCount);

template <typename... Args>
int FormatWide(char16_t* buffer, std::size_t capacity, const char16_t* format, const Args&... args) {
    const KSFormatArg list[] = {KSFormatArg(args)..., KSFormatArg(0)};
    return FormatWideArgs(buffer, capacity, format, list, sizeof...(Args));
}

// Convenience form that answers the text (capacity in characters).
template <typename... Args>
std::u16string FormatWideString(std::size_t capacity, const char16_t* format, const Args&... args) {
    std::u16string out(capacity + 1, u'\0');
    FormatWide(&out[0], capacity, format, args...);
    out.resize(WideLength(out.c_str()));
    return out;
}
