#include "core/text.h"
#include "pdf/web_address_p.h"

namespace tp::pdf {

namespace {

bool StartsWith(std::u32string_view text, std::size_t at, std::u32string_view prefix) {
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char32_t c = text[at + i];
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (c != prefix[i]) return false;
    }
    return true;
}

bool EndsAddress(char32_t c) {
    return c <= 0x20 || c == 0x7F || c == 0xA0 || c == '<' || c == '>' || c == '"' || c == 0x2028 ||
           c == 0x3000;
}

// Punctuation after an address that belongs to the sentence around it.
bool Trailing(char32_t c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == '\'' ||
           c == ')' || c == ']' || c == '}';
}

std::string Uri(std::u32string_view address, bool www) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = www ? "https://" : "";
    for (const char32_t c : address) {
        if (c > 0x20 && c < 0x7F && c != '\\' && c != '^' && c != '`' && c != '{' && c != '|' &&
            c != '}') {
            uri += static_cast<char>(c);
            continue;
        }
        std::string utf8;
        AppendUtf8(utf8, c);
        for (const unsigned char byte : utf8) {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

}  // namespace

std::vector<WebAddress> FindWebAddresses(std::u32string_view text) {
    std::vector<WebAddress> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // An address starts a word.
        if (at > 0 && !EndsAddress(text[at - 1]) && text[at - 1] != '(' && text[at - 1] != '[')
            continue;
        const bool www = StartsWith(text, at, U"www.");
        std::size_t scheme = 0;
        if (StartsWith(text, at, U"https://")) {
            scheme = 8;
        } else if (StartsWith(text, at, U"http://")) {
            scheme = 7;
        } else if (www) {
            scheme = 4;
        } else {
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !EndsAddress(text[end])) ++end;
        // A closing bracket is the address's own only as far as the address opened one.
        while (end > at + scheme && Trailing(text[end - 1])) {
            const char32_t last = text[end - 1];
            const char32_t open = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : 0;
            if (open) {
                int opened = 0, closed = 0;
                for (std::size_t i = at; i < end; ++i) {
                    opened += text[i] == open;
                    closed += text[i] == last;
                }
                if (closed <= opened) break;
            }
            --end;
        }
        if (end <= at + scheme) continue;
        found.push_back({at, end, Uri(text.substr(at, end - at), www)});
        at = end;
    }
    return found;
}

}  // namespace tp::pdf
