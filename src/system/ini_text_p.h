#pragma once
// Internal to the toolkit: not part of its API.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of an INI profile, read and changed without touching the file system, so that every
// reading and writing rule can be checked on plain strings.
//
// Reading follows the profile rules applications rely on: section and key names match without
// regard to letter case (ASCII and the letters of the ANSI code page); names and values are
// trimmed of blanks; one pair of matching quotes around a value is removed; a line starting with
// ";" is a comment; the first section of a name and the first key of a name in it win; values
// are cut to kProfileValueMax characters.
namespace tp::ini {

enum class LineKind { Blank, Comment, Section, Entry };

struct Line {
    LineKind kind = LineKind::Blank;
    std::size_t begin = 0;             // first byte of the line
    std::size_t nameBegin = 0;         // first byte of the section or key name as written
    std::size_t end = 0;               // end of the content, before the line end
    std::size_t next = 0;              // first byte of the next line
    std::string name;                  // section or key name, trimmed
    std::optional<std::string> value;  // entries: the value as read; none without "="
};

std::vector<Line> Parse(std::string_view text);

bool NamesEqual(std::string_view a, std::string_view b);

// The value of `key` in `section`, or `defaultValue`. An empty key gives the section's key
// names, each followed by a NUL; a section without keys gives the default.
std::string GetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view defaultValue);

// The line end a change to `text` uses: the file's own (of its first line), CR LF for a text
// without any.
std::string_view LineEnd(std::string_view text);

// A value as it can be written: cut at its first CR or LF, so that it cannot start a new line.
std::string_view WritableValue(std::string_view value);

// Whether a section or key name can be written without changing the meaning of other lines.
bool WritableSection(std::string_view section);
bool WritableKey(std::string_view key);

// `text` with `key` of `section` set to `value`; every other line stays byte for byte. An
// existing key is rewritten in place (its name as written), a missing key is added after the
// last key of its section, a missing section is added at the end. The caller checks the names
// with WritableSection / WritableKey.
std::string SetString(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace tp::ini
