#include <charconv>
#include <cmath>

#include "pdf/syntax_p.h"

namespace tp::pdf::syntax {

void AppendInteger(std::string& out, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always fits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void AppendNumber(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;
    // Readers take reals up to about 3.4e38 but positions past a few million points are noise;
    // the clamp keeps the fixed-point conversion below exact.
    constexpr double kLimit = 1e12;
    value = value > kLimit ? kLimit : value < -kLimit ? -kLimit : value;
    long long thousandths = std::llround(value * 1000.0);
    // The sign is tested after rounding: -0.0004 has become 0 by now and is written "0", not "-0".
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    AppendInteger(out, thousandths / 1000);
    int fraction = static_cast<int>(thousandths % 1000);
    if (fraction == 0) return;
    char digits[4] = {'.', static_cast<char>('0' + fraction / 100),
                      static_cast<char>('0' + fraction / 10 % 10),
                      static_cast<char>('0' + fraction % 10)};
    // 0.5 gives ".500", trimmed to ".5"; the loop stops before the dot because the fraction is not
    // zero.
    int length = 4;
    while (digits[length - 1] == '0') --length;
    out.append(digits, length);
}

void AppendName(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kDelimiters = "()<>[]{}/%#";
    out += '/';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && kDelimiters.find(c) == std::string_view::npos) {
            out += c;
        } else {
            out += '#';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
}

void AppendLiteral(std::string& out, std::string_view bytes) {
    out += '(';
    for (const char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    out += ')';
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = utf8[i];
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        bool ok = length > 0 && i + length <= utf8.size();
        for (int k = 1; ok && k < length; ++k) {
            const unsigned char next = utf8[i + k];
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // The least value for each length rejects overlong forms: C0 80 decodes to 0, below the
        // 0x80 that two bytes must reach.
        ok = ok && c >= kLeast[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        out += ok ? c : U'\uFFFD';
        i += ok ? length : 1;
    }
    return out;
}

void AppendTextString(std::string& out, std::string_view utf8) {
    bool ascii = true;
    for (const char c : utf8) ascii = ascii && c >= ' ' && c < 127;
    if (ascii) {
        AppendLiteral(out, utf8);
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto unit = [&out](unsigned u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    out += "<FEFF";
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c >= 0x10000) {
            // Split into a surrogate pair: U+1F600 leaves 0xF600, written as D83D DE00.
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    out += '>';
}

}  // namespace tp::pdf::syntax
