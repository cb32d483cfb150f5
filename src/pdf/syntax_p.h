#pragma once
// Internal to the toolkit: not part of its API.

#include <cstdint>
#include <string>
#include <string_view>

// The pieces of PDF syntax every object is written with, appended to a buffer without
// allocating: numbers, names, strings.
namespace tp::pdf::syntax {

// A number rounded to 1/1000, without trailing zeros ("12", "0.5", "-3.125"); what is not finite
// is written as 0 and magnitudes beyond what readers take are clamped.
void AppendNumber(std::string& out, double value);
void AppendInteger(std::string& out, long long value);
// A name "/..." of any bytes: those that are not regular characters as #hh.
void AppendName(std::string& out, std::string_view bytes);
// A literal string "(...)" of any bytes, escaping what a reader would take for syntax.
void AppendLiteral(std::string& out, std::string_view bytes);
// A text string (document information): literal when printable ASCII, else UTF-16BE with a
// byte order mark. `utf8` that is not well-formed gives U+FFFD for each bad byte.
void AppendTextString(std::string& out, std::string_view utf8);
// A character code as two bytes, big-endian, escaped for a literal string, at `to`, which has
// room for four bytes; returns the end of what it wrote.
inline char* WriteCode(char* to, std::uint16_t code) {
    for (const unsigned char byte :
         {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)}) {
        if (byte == '(' || byte == ')' || byte == '\\') {
            *to++ = '\\';
        } else if (byte == '\r') {
            *to++ = '\\';  // a bare CR would be read as an end of line
            *to++ = 'r';
            continue;
        }
        *to++ = static_cast<char>(byte);
    }
    return to;
}
// UTF-8 to code points; a byte that does not begin a well-formed sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace tp::pdf::syntax
