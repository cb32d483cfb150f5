#include "platform/text.h"

namespace tp {

// Changes ASCII letters only. Bytes from 0x80 up stay as they are, so UTF-8 sequences survive
// whatever the locale.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // A non-blank exists here, so the backward search must find one too. For " ab " first is 1 and
    // last is 2, giving two characters.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

}  // namespace tp
