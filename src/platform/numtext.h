#pragma once

#include <string>
#include <string_view>

namespace tp {

// Reads a number the way settings and report texts hold them: leading blanks are skipped and the
// longest leading decimal number is taken (an optional sign, digits, at most one decimal point);
// text that does not start with a number reads as 0. "  12.5kg" reads 12.5, "-.5" reads -0.5,
// "1.2.3" reads 1.2, "abc" reads 0.
double ReadNumber(std::string_view text);

// A number rounded to `decimals` decimals (half away from zero) and right-aligned in `width`
// characters; `width` asterisks when it does not fit. A negative width or decimals count is
// taken as 0.
std::string FixedNumber(double v, int width, int decimals);

// The decimal text of a number rounded to `decimals` decimals, half away from zero as people
// round (2.675 gives 2.68: the rounding works on the number's shortest decimal text, not on its
// binary value). No blanks, no thousands separators; "-" only when a non-zero digit remains.
// A number that is not finite gives "".
std::string RoundedText(double v, int decimals);

}  // namespace tp
