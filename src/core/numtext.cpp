#include "core/numtext.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tp {

namespace {

// The shortest fixed-point text that reads back as |v|, e.g. "2.675", "100", "0.0001".
std::string ShortestAbs(double v) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

}  // namespace

InputNumber ReadInputNumber(std::string_view text, double min, double max, Exponent exponent) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {NumberStatus::Empty, 0};
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    // The syntax is checked here rather than left to from_chars, which would also take "inf",
    // "nan" and hexadecimal forms.
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t numberStart = text[0] == '+' ? 1 : 0;  // from_chars takes no "+"
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return {NumberStatus::NotANumber, 0};
    if (exponent == Exponent::Read && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return {NumberStatus::NotANumber, 0};
    }
    if (i != text.size()) return {NumberStatus::NotANumber, 0};
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + numberStart, text.data() + text.size(),
                                              value, std::chars_format::general);
    // A value too large for a double is out of range whatever the range is.
    if (error == std::errc::result_out_of_range) return {NumberStatus::OutOfRange, 0};
    if (error != std::errc() || end != text.data() + text.size())
        return {NumberStatus::NotANumber, 0};
    if (!(value >= min && value <= max)) return {NumberStatus::OutOfRange, 0};
    return {NumberStatus::Ok, value};
}

std::string MessageNumber(double v) {
    std::string text = RoundedText(v, 4);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string InputNumberProblem(const InputNumber& number, double min, double max) {
    switch (number.status) {
        case NumberStatus::Ok:
            return {};
        case NumberStatus::Empty:
            return "is empty";
        case NumberStatus::NotANumber:
            return "is not a number";
        case NumberStatus::OutOfRange:
            break;
    }
    return "is out of range (" + MessageNumber(min) + " to " + MessageNumber(max) + ")";
}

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
    if (digits.front() == '.') digits.insert(digits.begin(), '0');
    if (digits.back() == '.') digits.pop_back();
    double value = 0.0;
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

    bool roundUp = frac.size() > static_cast<std::size_t>(decimals) &&
                   frac[static_cast<std::size_t>(decimals)] >= '5';
    frac.resize(static_cast<std::size_t>(decimals), '0');
    std::string digits = intPart + frac;
    if (roundUp) {
        int k = static_cast<int>(digits.size()) - 1;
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
    std::size_t intLen = digits.size() - static_cast<std::size_t>(decimals);
    std::string out = digits.substr(0, intLen);
    if (decimals > 0) out += "." + digits.substr(intLen);
    bool nonZero = digits.find_first_not_of('0') != std::string::npos;
    if (std::signbit(v) && nonZero) out.insert(out.begin(), '-');
    return out;
}

std::string FixedNumber(double v, int width, int decimals) {
    if (width < 0) width = 0;
    std::string text = RoundedText(v, decimals);
    auto w = static_cast<std::size_t>(width);
    if (text.empty() || text.size() > w) return std::string(w, '*');
    return std::string(w - text.size(), ' ') + text;
}

}  // namespace tp
