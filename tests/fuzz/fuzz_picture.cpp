// Pictures and the text forms of values: any picture over any value prints, numbers read back
// as they were written, and fixed-width numbers keep their width.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/numtext.h"
#include "data/picture.h"
#include "data/value.h"
#include "fuzz_check.h"

namespace {

// Mixes four kinds of number: hundredths from -1000.00 to 1000.00 (12345 gives 123.45), finite
// doubles of any size, 64-bit integers, which are rounded to the nearest double when too large to
// be held exactly, and whatever ReadNumber makes of random text.
double SomeNumber(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
            return in.ConsumeIntegralInRange<int>(-100000, 100000) / 100.0;
        case 1:
            return in.ConsumeFloatingPoint<double>();
        case 2:
            return in.ConsumeIntegral<std::int64_t>();
        default:
            return tp::ReadNumber(in.ConsumeRandomLengthString(24));
    }
}

tp::Value SomeValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
            return tp::Value(in.ConsumeRandomLengthString(40));
        case 1:
            return tp::Value::Number(SomeNumber(in), in.ConsumeIntegralInRange<int>(-1, 20));
        case 2:
            // Each range runs past the calendar at both ends, and the parts are drawn separately,
            // so month 13, day 0 and 31 February all occur.
            return tp::Value(tp::Date{in.ConsumeIntegralInRange<int>(-1, 10000),
                                      in.ConsumeIntegralInRange<int>(-1, 13),
                                      in.ConsumeIntegralInRange<int>(-1, 32)});
        case 3:
            return tp::Value(in.ConsumeBool());
        case 4:
            return tp::Value(tp::ValueList{tp::Value(1), tp::Value("a")});
        case 5:
            return tp::Value::LongText(in.ConsumeRandomLengthString(80));
        default:
            return tp::Value();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tp;
    FuzzedDataProvider in(data, size);
    // Set anew for every input, before any value is turned into text, so that a format from an
    // earlier input does not affect this one.
    SetDateFormat(in.ConsumeRandomLengthString(12));
    const Value value = SomeValue(in);
    const std::string picture = in.ConsumeRandomLengthString(40);
    Transform(value, picture);
    ToText(value);

    const double n = SomeNumber(in);
    const int width = in.ConsumeIntegralInRange<int>(-2, 40);
    const int decimals = in.ConsumeIntegralInRange<int>(-2, 20);
    // A negative width counts as 0: width -2 must give an empty text, width 12 exactly 12
    // characters, however large the number is.
    FUZZ_CHECK(FixedNumber(n, width, decimals).size() ==
               static_cast<std::size_t>(std::max(width, 0)));
    RoundedText(n, decimals);
    NumberText(n, decimals);
    // NaN is unequal even to itself, so the comparison below could not hold for it; infinities are
    // left out too.
    if (std::isfinite(n)) {
        // The shortest text reads back as the very same number.
        FUZZ_CHECK(ReadNumber(NumberText(n)) == n);
    }

    const std::string field = in.ConsumeRemainingBytesAsString();
    ReadNumber(field);
    const InputNumber read = ReadInputNumber(field, -1e6, 1e6);
    // The range binds only a number that was accepted; a refused one may carry any value.
    FUZZ_CHECK(!read.ok() || (read.value >= -1e6 && read.value <= 1e6));
    InputNumberProblem(read, -1e6, 1e6);
    return 0;
}
