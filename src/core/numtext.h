#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/export.h"

namespace tp {

// Reads a number the way settings and report texts hold them: leading blanks are skipped and the
// longest leading decimal number is taken (an optional sign, digits, at most one decimal point);
// text that does not start with a number reads as 0. "  12.5kg" reads 12.5, "-.5" reads -0.5,
// "1.2.3" reads 1.2, "abc" reads 0.
TP_EXPORT double ReadNumber(std::string_view text);

// A number rounded to `decimals` decimals (half away from zero) and right-aligned in `width`
// characters; `width` asterisks when it does not fit. A negative width or decimals count is
// taken as 0.
TP_EXPORT std::string FixedNumber(double v, int width, int decimals);

// The decimal text of a number rounded to `decimals` decimals, half away from zero as people
// round (2.675 gives 2.68: the rounding works on the number's shortest decimal text, not on its
// binary value). No blanks, no thousands separators; "-" only when a non-zero digit remains.
// A number that is not finite gives "".
TP_EXPORT std::string RoundedText(double v, int decimals);

// A number of input (a file, a tag, an option) checked before anything converts it: the
// whole field, blanks around it aside, must be one decimal number, with an exponent where
// `exponent` allows it ("1e9", "2.5E-3"), and lie within [min, max]. Nothing is rounded or
// converted to an integer here, so no value of the text can overflow anything.
enum class Exponent { Refused, Read };
enum class NumberStatus { Ok, Empty, NotANumber, OutOfRange };
struct TP_EXPORT InputNumber {
    NumberStatus status = NumberStatus::Empty;
    double value = 0;  // the number read; 0 unless the status is Ok
    bool ok() const { return status == NumberStatus::Ok; }
};
TP_EXPORT InputNumber ReadInputNumber(std::string_view text, double min, double max,
                                      Exponent exponent = Exponent::Read);
// What is wrong with a field that did not read, for a message: "is not a number", "is out of
// range (1 to 9600)"; "" when it read.
TP_EXPORT std::string InputNumberProblem(const InputNumber& number, double min, double max);

// A number as a message shows it: at most four decimals, without trailing zeros ("215.9").
TP_EXPORT std::string MessageNumber(double v);

// A number converted to an integer type, toward zero as a cast does, but without the undefined
// behaviour of a cast whose value does not fit: a value beyond the type's range gives its
// nearest end, NaN gives 0.
template <typename Int>
Int SaturatingInt(double value) {
    static_assert(std::numeric_limits<Int>::is_integer);
    if (std::isnan(value)) return 0;
    // The ends as doubles: the lowest is exact (a power of two, negated), the highest rounds up
    // to the next power of two, which is itself out of range.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double beyondHighest = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (value <= lowest) return std::numeric_limits<Int>::lowest();
    if (value >= beyondHighest) return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

}  // namespace tp
