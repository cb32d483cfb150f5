#include <gtest/gtest.h>

#include "core/encoding.h"
#include "support/scoped_env.h"

namespace tp {
namespace {

TEST(Encoding, ByteOrderMarks) {
    struct Case {
        std::string bytes;
        const char* encoding;  // nullptr: no mark
        std::size_t length;
    } cases[] = {
        {"\xEF\xBB\xBFname", "UTF-8", 3},
        {std::string("\xFF\xFEn\0", 4), "UTF-16LE", 2},
        {std::string("\xFE\xFF\0n", 4), "UTF-16BE", 2},
        {std::string("\xFF\xFE\0\0", 4), "UTF-32LE", 4},
        {std::string("\0\0\xFE\xFF", 4), "UTF-32BE", 4},
        {"\xEF\xBB", nullptr, 0},  // a mark cut short
        {"name", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        const auto mark = FindByteOrderMark(c.bytes);
        ASSERT_EQ(mark.has_value(), c.encoding != nullptr) << c.bytes;
        if (!mark) continue;
        EXPECT_EQ(mark->encoding, c.encoding);
        EXPECT_EQ(mark->length, c.length);
    }
}

TEST(Encoding, NamesAndTheOemCodePage) {
    EXPECT_EQ(NormalEncodingName(" 850 "), "CP850");
    EXPECT_EQ(NormalEncodingName("utf8"), "UTF-8");
    EXPECT_EQ(NormalEncodingName("Utf_8"), "UTF-8");
    EXPECT_EQ(NormalEncodingName("iso-8859-7"), "ISO-8859-7");
    EXPECT_TRUE(IsKnownEncoding("cp1251"));
    EXPECT_FALSE(IsKnownEncoding("no-such-encoding"));
    EXPECT_FALSE(IsKnownEncoding(""));

    testing::ScopedEnv env;
    struct Case {
        const char* configured;
        const char* oem;
    } cases[] = {{nullptr, "CP437"}, {"850", "CP850"}, {"utf-8", "UTF-8"}, {"nonsense", "CP437"}};
    for (const Case& c : cases) {
        if (c.configured) {
            env.Set("TAGPRINT_OEM_CP", c.configured);
        } else {
            env.Unset("TAGPRINT_OEM_CP");
        }
        EXPECT_EQ(OemCodePage(), c.oem) << (c.configured ? c.configured : "unset");
    }
}

// Whatever the blocks a text arrives in, it decodes as it does whole: a character cut between
// two blocks is completed by the second.
TEST(Encoding, DecodingInBlocksGivesTheWholeText) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"CP437",
         "Gr\x81\xE1"
         "e \xC4\xB3\r\n",
         "Gr\u00FC\u00DFe \u2500\u2502\r\n"},
        {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"UTF-8", "\xCE\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80", "\u03A9 \u6771 \U0001F600"},
        // Bytes that are no UTF-8 sequence read as CP1252, as application texts do.
        {"UTF-8", "Zo\xEB \x80", "Zo\u00EB \u20AC"},
        {"UTF-16LE", std::string("A\0\xA9\x03\x34\xD8\x1E\xDD", 8), "A\u03A9\U0001D11E"},
        {"UTF-16BE", std::string("\0A\x03\xA9", 4), "A\u03A9"},
        {"SHIFT_JIS", "\x93\xFA\x96\x7B", "\u65E5\u672C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.utf8);
        for (std::size_t block = 1; block <= 3; ++block) {
            auto decoder = TextDecoder::For(c.encoding);
            ASSERT_TRUE(decoder);
            std::string out;
            for (std::size_t at = 0; at < c.bytes.size(); at += block)
                decoder->Decode(std::string_view(c.bytes).substr(at, block), out);
            decoder->Finish(out);
            EXPECT_EQ(out, c.utf8) << "blocks of " << block;
        }
    }
    EXPECT_FALSE(TextDecoder::For("no-such-encoding"));
}

TEST(Encoding, UnfinishedAndUndefinedSequences) {
    // A text that ends in the middle of a character keeps what it has.
    EXPECT_EQ(DecodeText("ab\xE6\x9D", "UTF-8"), "ab\u00E6\u009D");
    EXPECT_EQ(DecodeText(std::string("A\0B", 3), "UTF-16LE"), "A\uFFFD");
    EXPECT_EQ(DecodeText("\x93", "SHIFT_JIS"), "\uFFFD");
    EXPECT_TRUE(IsValidUtf8("plain \xCE\xA9"));
    EXPECT_FALSE(IsValidUtf8("Zo\xEB"));
    EXPECT_FALSE(IsValidUtf8("cut \xCE"));
}

TEST(Encoding, SingleByteCodePagesForWriting) {
    const SingleByteCodePage* cp437 = SingleByteCodePage::Named("437");
    ASSERT_NE(cp437, nullptr);
    EXPECT_EQ(cp437->Encode("Caf\xC3\xA9 \xE2\x94\x80"), "Caf\x82 \xC4");  // UTF-8 in
    EXPECT_EQ(cp437->Encode("Caf\xE9"), "Caf\x82");                        // an ANSI byte in
    // A character the code page lacks costs one "?", so columns keep their places.
    EXPECT_EQ(cp437->Encode("\xD0\x96\xE6\x9D\xB1x"), "??x");
    EXPECT_EQ(cp437->DecodeToUtf8("\xDA\xC4\xBF"), "\u250C\u2500\u2510");
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        ASSERT_EQ(cp437->Encode(cp437->DecodeToUtf8(std::string(1, byte))), std::string(1, byte))
            << "byte " << b << " does not come back";
    }
    EXPECT_EQ(SingleByteCodePage::Named("UTF-8"), nullptr);
    EXPECT_EQ(SingleByteCodePage::Named("SHIFT_JIS"), nullptr);
    EXPECT_EQ(SingleByteCodePage::Named("no-such-encoding"), nullptr);
}

}  // namespace
}  // namespace tp
