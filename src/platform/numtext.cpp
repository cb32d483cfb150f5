#include "platform/numtext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tp {

namespace {

// The shortest fixed-point text that reads back as |v|, e.g. "2.675", "100", "0.0001".
std::string ShortestAbs(double v) {
    // The largest double has 309 digits before the point and tiny ones need some 330 characters,
    // so the text fits and the conversion cannot run out of room.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

}  // namespace

double ReadNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    bool anyDigit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits += c;
            anyDigit = true;
        } else if (c == '.' && !point) {
            point = true;
            digits += c;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0.0;
    // Gives the text digits on both sides of any point before conversion: ".5" becomes "0.5" and
    // "12." becomes "12".
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    if (digits.back() == '.') digits.pop_back();
    double value = 0.0;
    // A number too large for a double leaves value untouched, so the result is then zero.
    std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    return negative ? -value : value;
}

std::string RoundedText(double v, int decimals) {
    if (!std::isfinite(v)) return {};
    if (decimals < 0) decimals = 0;
    std::string text = ShortestAbs(v);
    std::size_t point = text.find('.');
    std::string intPart = point == std::string::npos ? text : text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);

    // The first dropped digit alone decides: 2.675 to 2 decimals has "675" after the point, its
    // third digit is 5, and "267" becomes "268".
    bool roundUp = frac.size() > static_cast<std::size_t>(decimals) &&
                   frac[static_cast<std::size_t>(decimals)] >= '5';
    frac.resize(static_cast<std::size_t>(decimals), '0');
    std::string digits = intPart + frac;
    if (roundUp) {
        int k = static_cast<int>(digits.size()) - 1;
        // Carries through trailing nines: 9.996 to 2 decimals starts as "999", turns to "000" and
        // gets a leading 1, giving "10.00".
        while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') {
            digits[static_cast<std::size_t>(k)] = '0';
            --k;
        }
        if (k < 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[static_cast<std::size_t>(k)];
        }
    }
    // Counted from the right, because a carry may have added a digit in front.
    std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    std::string out = digits.substr(0, intLen);
    if (decimals > 0) out += "." + digits.substr(intLen);
    // Tested after rounding, so -0.001 to 2 decimals gives "0.00" without a sign.
    bool nonZero = digits.find_first_not_of('0') != std::string::npos;
    if (std::signbit(v) && nonZero) out.insert(out.begin(), '-');
    return out;
}

std::string FixedNumber(double v, int width, int decimals) {
    if (width < 0) width = 0;
    std::string text = RoundedText(v, decimals);
    auto w = static_cast<std::size_t>(width);
    // Digits are never cut off to fit: 12.5 with one decimal in width 3 gives "***". Empty text,
    // from a number that is not finite, fills the field the same way.
    if (text.empty() || text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

}  // namespace tp
