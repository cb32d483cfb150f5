#pragma once
// The core/ area: Qt-free rules every area shares: text and case folding, encodings and code
// pages, numbers as text, geometry, units and text alignment, the environment. It may use:
// nothing. The map of all areas is docs/architecture.md.

#include <string>
#include <string_view>

#include "core/export.h"

// Small text rules every area shares. Only the letters A to Z change case, whatever the locale,
// so that a name compares the same on every machine.
namespace tp {

TP_EXPORT std::string Upper(std::string text);
TP_EXPORT std::string Lower(std::string text);
// One character by the same rule.
constexpr char UpperChar(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Character classes by the same rule: the ASCII digits, letters and blanks (space, tab, line
// feed, vertical tab, form feed, carriage return), never a byte of a UTF-8 sequence or an ANSI
// letter, whatever the locale says of such bytes.
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsLetterOrDigit(char c) {
    return IsLetter(c) || IsDigit(c);
}
constexpr bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// `text` without the characters of `blanks` at either end.
TP_EXPORT std::string Trim(std::string_view text, std::string_view blanks = " ");

// Texts applications hand us are UTF-8. A byte that does not begin a well-formed UTF-8 sequence
// (a stray continuation byte, an overlong form, a surrogate, a cut sequence) is read as one
// character of the ANSI code page (CP1252), so applications that still pass ANSI texts print
// what they meant.
TP_EXPORT std::u32string DecodeApiText(std::string_view text);
// The same reading, written back as well-formed UTF-8.
TP_EXPORT std::string ApiTextToUtf8(std::string_view text);
// One code point as UTF-8 (U+FFFD for what is not a Unicode scalar value).
TP_EXPORT void AppendUtf8(std::string& out, char32_t c);
// The character CP1252 gives `byte`; bytes the code page leaves undefined keep their code point.
TP_EXPORT char32_t Cp1252Char(unsigned char byte);

// A text as a message may show it on a terminal or in a log: control characters, which a
// terminal would obey (ESC starts its commands, BEL rings, NUL may cut the line), are written as
// escapes: "\x1b", and "\u009b" for the C1 controls and DEL. Tabs and line breaks are kept;
// the text is read as DecodeApiText reads it and written as UTF-8.
TP_EXPORT std::string EscapeControls(std::string_view text);

// Texts are counted in characters, read as DecodeApiText reads them: a well-formed UTF-8 sequence
// is one character, and so is any other byte. Cuts made by these counts never split a sequence,
// and bytes that are not UTF-8 pass through unchanged.
//
// The length in bytes of the character that begins at `at` (0 at the end); its code point goes
// to `c` when given.
TP_EXPORT std::size_t CharLength(std::string_view text, std::size_t at, char32_t* c = nullptr);
TP_EXPORT std::size_t CharCount(std::string_view text);
// The byte offset after the first `chars` characters (the text's size when it has fewer).
TP_EXPORT std::size_t CharOffset(std::string_view text, std::size_t chars);
// The first `chars` characters of `text`.
TP_EXPORT std::string_view CharPrefix(std::string_view text, std::size_t chars);
// `text` cut or padded with blanks to exactly `chars` characters.
TP_EXPORT std::string FitToChars(std::string_view text, std::size_t chars);

// Paths as texts, without asking the file system. The directory part of `path`: what stands
// before its last "/", "/" when that is the first character, "." when there is none.
TP_EXPORT std::string DirName(std::string_view path);
// The part of `path` after its last separator, the whole path when it has none. Names that
// applications give (library names, data files) may be written with "\" as well: pass "/\\" for
// them.
TP_EXPORT std::string BaseName(std::string_view path, std::string_view separators = "/");

}  // namespace tp
