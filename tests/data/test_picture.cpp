#include <gtest/gtest.h>

#include <string>

#include "data/picture.h"

namespace tp {
namespace {

TEST(Picture, AsPeopleWritingPicturesExpect) {
    struct Case {
        Value value;
        const char* picture;
        const char* text;
    };
    const Case cases[] = {
        // numbers
        {Value(1234.5), "999,999.99", "  1,234.50"},
        {Value(1234567), "999,999", "*******"},
        {Value(12), "99", "12"},
        {Value(5), "99", " 5"},
        {Value(0), "999", "  0"},
        {Value(3.14159), "9.99", "3.14"},
        {Value(2.675), "9.99", "2.68"},
        {Value(1234.5), "9999", "1235"},
        {Value(-2.5), "99", "-3"},
        {Value(-12.5), "999.99", "-12.50"},
        {Value(-1234.5), "99,999.99", "-1,234.50"},
        {Value(-123), "999", "***"},  // no room for the sign
        {Value(0.5), "9.99", "0.50"},
        {Value(-0.5), "9.99", "-.50"},
        {Value(-0.001), "9.99", "0.00"},
        {Value(999.995), "999.99", "******"},
        {Value(123), "9,999", "  123"},
        {Value(1234), "#,###", "1,234"},
        {Value(5), "***9", "***5"},
        {Value(1231), "99/99", "12/31"},
        {Value(7), "99 kg", " 7 kg"},
        {Value(12.5), "", "12.5"},
        {Value::Number(3, 2), "", "3.00"},
        // functions
        {Value(-5), "@( 999", " (5)"},
        {Value(12), "@( 999", " 12"},
        {Value(0), "@Z 999.99", "      "},
        {Value(0.5), "@Z 999.99", "  0.50"},
        {Value(42), "@B 99999", "42   "},
        {Value(-7.25), "@(", "(7.25)"},
        // texts
        {Value("abc"), "!!!", "ABC"},
        {Value("1231"), "99/99", "12/31"},
        {Value("hello world"), "@!", "HELLO WORLD"},
        {Value("abcdef"), "XXX", "abc"},
        {Value("ab"), "XXXX", "ab  "},
        {Value("smith"), "!XXXX", "Smith"},
        {Value("w\xe4rme"), "@!", "W\xc4RME"},  // ANSI letters are upper-cased too
        // UTF-8: a template slot holds one character, whatever its bytes
        {Value("\xCF\x89\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"), "@!",
         "\xCE\xA9\xCE\x9C\xCE\x88\xCE\x93\xCE\x91"},
        {Value("\xD0\xB6\xD0\xB8\xD0\xB2"), "!X-X", "\xD0\x96\xD0\xB8-\xD0\xB2"},
        {Value("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), "XX", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {Value(7), "99 \xE2\x82\xAC", " 7 \xE2\x82\xAC"},
        {Value("abc"), "@! XX-X", "AB-C"},
        {Value(""), "", ""},
        {Value("  "), "@Z XX", "  "},
        // other kinds
        {Value(true), "", "T"},
        {Value(false), "", "F"},
        {Value(true), "Y", "Y"},
        {Value(false), "Y", "N"},
        {Value(Date{2024, 12, 31}), "", "12/31/24"},
        {Value(Date{2024, 12, 31}), "99/99/99", "12/31/24"},
        {Value(), "999", ""},
        {Value::Object("TRColumn"), "", "Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Transform(c.value, c.picture), c.text)
            << ToText(c.value) << " with \"" << c.picture << "\"";
    }
}

// A field that is too narrow must never show a wrong amount: the whole field becomes asterisks,
// as wide as the template, so the column keeps its place.
TEST(Picture, OverflowKeepsTheTemplateWidth) {
    for (double v : {1e6, -1e5, 99999.995, 123456.0}) {
        EXPECT_EQ(Transform(Value(v), "99,999.99"), "*********") << v;
    }
}

}  // namespace
}  // namespace tp
