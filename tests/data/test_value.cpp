#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "core/numtext.h"
#include "data/value.h"

namespace tp {
namespace {

TEST(ValueText, TextFormOfEveryKind) {
    struct Case {
        Value value;
        std::string text;
    };
    const Case cases[] = {
        {Value("abc  "), "abc  "},
        {Value(), ""},
        {Value(12), "12"},
        {Value(-3.0), "-3"},
        {Value(12.5), "12.5"},
        {Value(0.1), "0.1"},
        {Value(-0.0), "0"},
        {Value(1e15), "1000000000000000"},
        {Value(1.0 / 3.0), "0.3333333333333333"},
        {Value::Number(1.5, 2), "1.50"},
        {Value::Number(2.675, 2), "2.68"},
        {Value::Number(7, 0), "7"},
        {Value(Date{2024, 3, 5}), "03/05/24"},
        {Value(Date{}), "  /  /  "},
        {Value(true), ".T."},
        {Value(false), ".F."},
        {Value(ValueList{Value(1), Value("x")}), "{ ... }"},
        {Value(ValueList{}), "{ ... }"},
        {Value::Object("TReport"), "Object"},
        {Value(ValueBlock([] { return Value(1); })), "{|| ... }"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToText(c.value), c.text) << "expected " << c.text;
    }
}

TEST(ValueText, DateFollowsTheCurrentFormat) {
    const Date d{2024, 3, 5};
    SetDateFormat("DD.MM.YYYY");
    EXPECT_EQ(ToText(Value(d)), "05.03.2024");
    EXPECT_EQ(ToText(Value(Date{})), "  .  .    ");
    SetDateFormat("YYYY-MM-DD");
    EXPECT_EQ(DateText(d), "2024-03-05");
    SetDateFormat("");  // no format at all is not a format: back to the default
    EXPECT_EQ(DateFormat(), "MM/DD/YY");
    EXPECT_EQ(DateText(Date{1999, 12, 31}), "12/31/99");
}

TEST(Value, Empty) {
    struct Case {
        Value value;
        bool empty;
    };
    const Case cases[] = {
        {Value(), true},
        {Value(""), true},
        {Value("   "), true},
        {Value(" \t\r\n"), true},
        {Value(" x "), false},
        {Value(0), true},
        {Value(0.0), true},
        {Value(0.001), false},
        {Value(-1), false},
        {Value(false), true},
        {Value(true), false},
        {Value(Date{}), true},
        {Value(Date{2000, 1, 1}), false},
        {Value(ValueList{}), true},
        {Value(ValueList{Value()}), false},
        {Value::Object("TReport"), false},
        {Value(ValueBlock([] { return Value(); })), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(IsEmpty(cases[i].value), cases[i].empty) << "case " << i;
    }
}

TEST(Value, KindsPayloadsAndEquality) {
    EXPECT_TRUE(Value("x").IsText());
    EXPECT_FALSE(Value("x").IsLongText());
    EXPECT_TRUE(Value::LongText("a\r\nb").IsLongText());
    EXPECT_EQ(Value(7).AsText(), "");  // another kind gives the empty payload
    EXPECT_EQ(Value("7").AsNumber(), 0.0);
    EXPECT_EQ(Value(Date{2024, 1, 2}).AsDate(), (Date{2024, 1, 2}));

    EXPECT_EQ(Value(3), Value(3.0));
    EXPECT_EQ(Value("a"), Value(std::string("a")));
    EXPECT_FALSE(Value("1") == Value(1));
    EXPECT_FALSE(Value(true) == Value(1));
    EXPECT_EQ(Value(), Value());
    Value block(ValueBlock([] { return Value(41); }));
    EXPECT_FALSE(block == block);  // code cannot be compared
    EXPECT_EQ(block.Eval(), Value(41));
    EXPECT_EQ(Value("x").Eval(), Value("x"));

    // A pointer must not quietly become a flag.
    static_assert(!std::is_constructible_v<Value, int*>);
    static_assert(!std::is_constructible_v<Value, void*>);
    EXPECT_EQ(Value(std::size_t{7}), Value(7.0));
    EXPECT_EQ(Value(short{-2}), Value(-2));
}

TEST(NumberText, ReadNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"12", 12}, {"  12.5kg", 12.5}, {"-.5", -0.5}, {"+7", 7},  {"1.2.3", 1.2},
        {"5.", 5},  {"007", 7},         {"abc", 0},    {"", 0},    {"   ", 0},
        {"-", 0},   {".", 0},           {"- 5", 0},    {"1e5", 1}, {"  -0012.50 x", -12.5},
        {"3,5", 3}, {"x12", 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(NumberText, FixedNumber) {
    struct Case {
        double value;
        int width;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {3.14159, 8, 2, "    3.14"},
        {2.675, 6, 2, "  2.68"},  // half away from zero on the decimal text, not 2.67
        {2.5, 3, 0, "  3"},
        {-2.5, 4, 0, "  -3"},
        {-0.004, 6, 2, "  0.00"},  // no "-0.00"
        {0, 5, 0, "    0"},
        {99.995, 6, 2, "100.00"},
        {99.995, 5, 2, "*****"},
        {12345, 4, 0, "****"},
        {-123, 3, 0, "***"},
        {1.5, 3, 0, "  2"},
        {1234.5678, 10, 3, "  1234.568"},
        {0.1, 4, 1, " 0.1"},
        {1, 0, 0, ""},
        {std::numeric_limits<double>::quiet_NaN(), 3, 0, "***"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedNumber(c.value, c.width, c.decimals), c.text)
            << c.value << " in " << c.width << "," << c.decimals;
    }
}

}  // namespace
}  // namespace tp
