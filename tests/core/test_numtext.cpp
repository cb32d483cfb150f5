#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/numtext.h"

namespace tp {
namespace {

TEST(InputNumbers, WholeFieldWithinItsRange) {
    struct Case {
        const char* text;
        Exponent exponent;
        NumberStatus status;
        double value;
    };
    const Case cases[] = {
        {" 215.9 ", Exponent::Read, NumberStatus::Ok, 215.9},
        {"-.5", Exponent::Read, NumberStatus::Ok, -0.5},
        {"+7.", Exponent::Read, NumberStatus::Ok, 7},
        {"2.5e2", Exponent::Read, NumberStatus::Ok, 250},
        {"1E-2", Exponent::Read, NumberStatus::Ok, 0.01},
        {"1e9", Exponent::Read, NumberStatus::OutOfRange, 0},
        {"1e9", Exponent::Refused, NumberStatus::NotANumber, 0},
        {"1e400", Exponent::Read, NumberStatus::OutOfRange, 0},
        {"99999999999999999999", Exponent::Read, NumberStatus::OutOfRange, 0},
        {"-1001", Exponent::Read, NumberStatus::OutOfRange, 0},
        {"", Exponent::Read, NumberStatus::Empty, 0},
        {"  ", Exponent::Read, NumberStatus::Empty, 0},
        {"12kg", Exponent::Read, NumberStatus::NotANumber, 0},
        {"1e", Exponent::Read, NumberStatus::NotANumber, 0},
        {".", Exponent::Read, NumberStatus::NotANumber, 0},
        {"+-1", Exponent::Read, NumberStatus::NotANumber, 0},
        {"inf", Exponent::Read, NumberStatus::NotANumber, 0},
        {"nan", Exponent::Read, NumberStatus::NotANumber, 0},
        {"0x10", Exponent::Read, NumberStatus::NotANumber, 0},
        {"1 2", Exponent::Read, NumberStatus::NotANumber, 0},
    };
    for (const Case& c : cases) {
        const InputNumber n = ReadInputNumber(c.text, -1000, 1000, c.exponent);
        EXPECT_EQ(n.status, c.status) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(n.value, c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(InputNumberProblem(ReadInputNumber("5000.5", 1, 5000), 1, 5000),
              "is out of range (1 to 5000)");
    EXPECT_EQ(InputNumberProblem(ReadInputNumber("x", 0.25, 9.5), 0.25, 9.5), "is not a number");
}

TEST(InputNumbers, IntegerConversionSaturatesInsteadOfOverflowing) {
    struct Case {
        double value;
        int asInt;
        long long asLong;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {3333333333.0, INT_MAX, 3333333333LL},
        {-3333333333.0, INT_MIN, -3333333333LL},
        {2147483647.9, INT_MAX, 2147483647LL},
        {-2147483648.9, INT_MIN, -2147483648LL},
        {-7.9, -7, -7},
        {1e300, INT_MAX, LLONG_MAX},
        {-inf, INT_MIN, LLONG_MIN},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturatingInt<int>(c.value), c.asInt) << c.value;
        EXPECT_EQ(SaturatingInt<long long>(c.value), c.asLong) << c.value;
    }
    EXPECT_EQ(SaturatingInt<unsigned char>(300.0), 255);
    EXPECT_EQ(SaturatingInt<unsigned char>(-1.0), 0);
}

}  // namespace
}  // namespace tp
