#include "data/picture.h"

#include <QChar>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace tp {

namespace {

struct Functions {
    bool upper = false;      // @!
    bool blankZero = false;  // @Z
    bool left = false;       // @B
    bool parens = false;     // @(
};

// Upper case of one ANSI (CP1252) character.
char AnsiUpper(char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
    switch (c) {
        case 0x9A:  // s caron
        case 0x9C:  // oe
        case 0x9E:  // z caron
            return static_cast<char>(c - 0x10);
        case 0xFF:  // y diaeresis
            return static_cast<char>(0x9F);
        default:
            return ch;
    }
}

// The upper case of a text: a UTF-8 character by Unicode's rules, a byte that is not part of
// one (an ANSI text) as its CP1252 letter, kept a byte.
std::string UpperText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const std::size_t length = CharLength(text, at, &c);
        if (length == 1) {
            out += AnsiUpper(text[at]);
        } else {
            AppendUtf8(out, QChar::toUpper(c));
        }
        at += length;
    }
    return out;
}

// The characters of a text, each a UTF-8 sequence or a byte.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> chars;
    chars.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = CharLength(text, at);
        chars.push_back(text.substr(at, length));
        at += length;
    }
    return chars;
}

// Splits "@fff template" into its functions and its template.
std::string_view ParseFunctions(std::string_view picture, Functions& f) {
    if (picture.empty() || picture.front() != '@') return picture;
    std::size_t end = picture.find(' ');
    std::string_view funcs =
        picture.substr(1, end == std::string_view::npos ? picture.npos : end - 1);
    for (char c : funcs) {
        switch (AnsiUpper(c)) {
            case '!':
                f.upper = true;
                break;
            case 'Z':
                f.blankZero = true;
                break;
            case 'B':
                f.left = true;
                break;
            case '(':
                f.parens = true;
                break;
            default:
                break;  // functions this formatter does not know change nothing
        }
    }
    return end == std::string_view::npos ? std::string_view() : picture.substr(end + 1);
}

bool IsDigitSlot(char c) {
    return c == '9' || c == '#' || c == '*' || c == '$';
}

bool IsNumericTemplate(std::string_view tpl) {
    for (char c : tpl) {
        if (IsDigitSlot(c) || c == '.' || c == ',') return true;
    }
    return false;
}

// A number laid into a numeric template; "" when it does not fit.
std::string NumberIntoTemplate(double v, std::string_view tpl, bool parens) {
    std::size_t pointAt = tpl.find('.');
    int intSlots = 0;
    int decSlots = 0;
    for (std::size_t i = 0; i < tpl.size(); ++i) {
        if (!IsDigitSlot(tpl[i])) continue;
        if (pointAt == std::string_view::npos || i < pointAt) {
            ++intSlots;
        } else {
            ++decSlots;
        }
    }
    std::string digits = RoundedText(std::fabs(v), decSlots);
    if (digits.empty()) return {};
    bool negative = v < 0 && digits.find_first_not_of("0.") != std::string::npos;
    std::size_t dot = digits.find('.');
    std::string intDigits = digits.substr(0, dot);
    std::string decDigits = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // A sign needs the slot before the first digit; a lone zero before the point gives it up.
    int signSlots = negative ? 1 : 0;
    if (intDigits == "0" && (intSlots == 0 || (negative && intSlots == 1 && decSlots > 0))) {
        intDigits.clear();
    }
    if (static_cast<int>(intDigits.size()) + signSlots > intSlots) return {};

    std::string out(tpl);
    // Integer part, right to left.
    std::size_t intEnd = pointAt == std::string_view::npos ? tpl.size() : pointAt;
    int next = static_cast<int>(intDigits.size()) - 1;
    std::size_t firstDigit = std::string::npos;
    for (std::size_t k = intEnd; k-- > 0;) {
        char t = tpl[k];
        if (IsDigitSlot(t)) {
            if (next >= 0) {
                out[k] = intDigits[static_cast<std::size_t>(next--)];
                firstDigit = k;
            } else {
                out[k] = (t == '*' || t == '$') ? t : ' ';
            }
        }
    }
    // Separators print only between digits; leading ones take the fill of the slot before them.
    for (std::size_t k = 0; k < intEnd; ++k) {
        if (tpl[k] != ',') continue;
        if (firstDigit != std::string::npos && k > firstDigit) continue;
        out[k] = (k > 0 && (out[k - 1] == '*' || out[k - 1] == '$')) ? out[k - 1] : ' ';
    }
    // Decimal part, left to right.
    std::size_t d = 0;
    for (std::size_t k = intEnd + 1; k < tpl.size(); ++k) {
        if (IsDigitSlot(tpl[k])) out[k] = d < decDigits.size() ? decDigits[d++] : '0';
    }
    if (negative) {
        // The sign goes just before the first digit, or the point when there is none.
        std::size_t anchor = firstDigit != std::string::npos ? firstDigit : intEnd;
        std::size_t k = anchor;
        while (k > 0 && !(IsDigitSlot(tpl[k - 1]) || tpl[k - 1] == ',')) --k;
        if (k == 0) return {};
        out[k - 1] = parens ? '(' : '-';
        if (parens) out += ')';
    }
    return out;
}

// The default text of a number with the functions that apply to it.
std::string PlainNumber(const Value& v, bool parens) {
    double n = v.AsNumber();
    if (parens && n < 0) {
        return "(" + NumberText(-n, v.Decimals()) + ")";
    }
    return NumberText(n, v.Decimals());
}

// Template and text are taken character by character: a slot holds one character, whatever its
// number of bytes.
std::string TextIntoTemplate(const std::string& text, std::string_view tpl) {
    const std::vector<std::string_view> chars = Characters(text);
    std::string out;
    out.reserve(tpl.size());
    std::size_t i = 0;
    for (std::string_view t : Characters(tpl)) {
        const char u = t.size() == 1 ? AnsiUpper(t[0]) : '\0';
        bool slot = u == 'X' || u == '9' || u == '#' || u == '!' || u == 'A' || u == 'N';
        if (!slot) {
            out += t;
            continue;
        }
        const std::string_view c = i < chars.size() ? chars[i++] : std::string_view(" ");
        out += (u == '!') ? UpperText(c) : std::string(c);
    }
    return out;
}

std::string FlagText(bool flag, std::string_view tpl) {
    if (!tpl.empty()) {
        char u = AnsiUpper(tpl.front());
        if (u == 'Y') return flag ? "Y" : "N";
    }
    return flag ? "T" : "F";
}

}  // namespace

std::string Transform(const Value& v, const std::string& picture) {
    Functions f;
    std::string_view tpl = ParseFunctions(picture, f);
    std::string out;

    if (v.IsNumber()) {
        if (f.blankZero && v.AsNumber() == 0.0) {
            std::size_t width = tpl.empty() ? NumberText(0.0, v.Decimals()).size() : CharCount(tpl);
            return std::string(width, ' ');
        }
        if (!tpl.empty() && IsNumericTemplate(tpl)) {
            out = NumberIntoTemplate(v.AsNumber(), tpl, f.parens);
            if (out.empty()) return std::string(CharCount(tpl), '*');
        } else if (!tpl.empty()) {
            out = TextIntoTemplate(PlainNumber(v, f.parens), tpl);
        } else {
            out = PlainNumber(v, f.parens);
        }
        if (f.left) {
            const std::size_t width = CharCount(out);
            const std::size_t lead = out.find_first_not_of(' ');
            out = FitToChars(lead == std::string::npos ? std::string() : out.substr(lead), width);
        }
    } else if (v.IsFlag()) {
        out = FlagText(v.AsFlag(), tpl);
    } else if (v.IsText()) {
        out = tpl.empty() ? v.AsText() : TextIntoTemplate(v.AsText(), tpl);
        if (f.blankZero && IsEmpty(v)) out.assign(CharCount(out), ' ');
    } else {
        // Dates keep the current date format; lists, objects and blocks print their text form.
        out = ToText(v);
    }
    if (f.upper) out = UpperText(out);
    return out;
}

}  // namespace tp
