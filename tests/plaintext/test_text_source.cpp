#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plaintext/text_source_p.h"

namespace tp::plaintext {
namespace {

std::vector<std::string> LinesOf(std::string_view text, const std::string& asked = {}) {
    TextBytes bytes = TextBytes::OfText(text);
    const TextEncoding encoding = ChooseEncoding(bytes, asked);
    LineReader reader(bytes, encoding);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    EXPECT_EQ(reader.Count(), static_cast<long>(lines.size()));
    return lines;
}

using Lines = std::vector<std::string>;

TEST(PlainTextSource, EveryLineEndEndsALine) {
    struct Case {
        const char* why;
        std::string text;
        Lines lines;
    } cases[] = {
        {"CR LF, LF, CR LF", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
        {"CR alone, and empty lines", "a\rb\r\nc\n\nd", {"a", "b", "c", "", "d"}},
        {"CR CR is two line ends", "a\r\rb", {"a", "", "b"}},
        {"LF CR is two too", "a\n\rb", {"a", "", "b"}},
        {"a last line without its end", "x", {"x"}},
        {"nothing", "", {}},
        {"one empty line", "\r\n", {""}},
        {"a CR ending the text", "a\r", {"a"}},
        {"form feeds and tabs belong to their lines", "a\f\tb\n", {"a\f\tb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LinesOf(c.text), c.lines);
    }
}

TEST(PlainTextSource, LineEndsCutByTheReadersBlocks) {
    // The reader reads 64 KiB at a time: a CR LF, and a character, across that edge.
    const std::string x(65535, 'x');
    EXPECT_EQ(LinesOf(x + "\r\ny"), (Lines{x, "y"}));
    EXPECT_EQ(LinesOf(x + "\ry"), (Lines{x, "y"}));
    const std::string cut = std::string(65535, 'a') + "\xC3\xA9\n";  // é across the edge
    const TextBytes probe = TextBytes::OfText(cut);
    TextBytes bytes = TextBytes::OfText(cut);
    EXPECT_TRUE(ChooseEncoding(bytes, {}).validUtf8);
    EXPECT_EQ(LinesOf(cut), (Lines{cut.substr(0, cut.size() - 1)}));
}

TEST(PlainTextSource, ALineTooLongToHoldComesInParts) {
    // A line of a million characters, a two-byte one across each quarter megabyte's edge.
    std::string huge;
    while (huge.size() < 1000000) huge += std::string(262143, 'x') + "\xC3\xA9";
    const std::string text = huge + "\nnext\n";
    TextBytes bytes = TextBytes::OfText(text);
    const TextEncoding encoding = ChooseEncoding(bytes, {});
    LineReader reader(bytes, encoding);
    std::string_view line;
    std::string joined;
    int parts = 0;
    while (reader.Next(line) && reader.Count() == 1) {
        joined += line;
        ++parts;
        EXPECT_LE(line.size(), 256u * 1024);
        EXPECT_EQ(reader.Continues(), joined.size() < huge.size());
    }
    EXPECT_EQ(joined, huge);
    EXPECT_GT(parts, 3);
    EXPECT_EQ(line, "next");
    EXPECT_EQ(reader.Count(), 2);
}

TEST(PlainTextSource, EncodingsOfTexts) {
    struct Case {
        const char* why;
        std::string bytes;
        std::string asked;
        std::string encoding;
        std::string line;
    } cases[] = {
        {"UTF-8 throughout", "Zo\xC3\xAB \xCE\x91", "", "UTF-8", "Zo\xC3\xAB \xCE\x91"},
        {"plain ASCII", "plain", "", "UTF-8", "plain"},
        {"Latin-1 is read as CP1252, never the OEM code page", "\xC5land caf\xE9", "", "CP1252",
         "\xC3\x85land caf\xC3\xA9"},
        {"CP1252's own characters", "\x80 \x93q\x94", "", "CP1252",
         "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"one stray byte makes the whole text CP1252", "\xC3\xAB and \xEB", "", "CP1252",
         "\xC3\x83\xC2\xAB and \xC3\xAB"},
        {"an encoding asked for", "\xC1\xE8\xDE\xED\xE1", "ISO-8859-7", "ISO-8859-7",
         "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1"},
        {"a byte-order mark wins over what is asked", "\xEF\xBB\xBFok", "CP437", "UTF-8", "ok"},
        {"UTF-16 by its mark", std::string("\xFF\xFEh\0i\0\n\0", 8), "", "UTF-16LE", "hi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TextBytes bytes = TextBytes::OfText(c.bytes);
        EXPECT_EQ(ChooseEncoding(bytes, c.asked).name, c.encoding);
        const Lines lines = LinesOf(c.bytes, c.asked);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.line);
    }
}

TEST(PlainTextSource, NulBytesAreNoText) {
    const std::string binary("ELF\0\0\1", 6);
    TextBytes bytes = TextBytes::OfText(binary);
    const TextEncoding found = ChooseEncoding(bytes, {});
    ASSERT_TRUE(found.nulAt);
    EXPECT_EQ(*found.nulAt, 3u);
    // An encoding asked for reads it as that encoding says.
    TextBytes asked = TextBytes::OfText(binary);
    EXPECT_FALSE(ChooseEncoding(asked, "UTF-16LE").nulAt);
}

TEST(PlainTextSource, Utf8CheckAcrossBlocks) {
    struct Case {
        std::vector<std::string> blocks;
        bool valid;
    } cases[] = {
        {{"a\xC3", "\xA9z"}, true}, {{"\xE2", "\x82", "\xAC"}, true},
        {{"\xE2\x82"}, false},  // cut short at the end
        {{"a\xC3", "z"}, false},    {{"\xF0\x9F\x98", "\x80!"}, true},
    };
    for (const auto& c : cases) {
        Utf8Check check;
        for (const auto& block : c.blocks) check.Feed(block);
        EXPECT_EQ(check.Valid(), c.valid);
    }
}

TEST(PlainTextSource, AFileThatGrewIsReadAsItWas) {
    const std::string text = "one\ntwo\nthree\n";
    TextBytes bytes = TextBytes::OfText(text);
    bytes.Limit(8);
    const TextEncoding encoding = ChooseEncoding(bytes, {});
    LineReader reader(bytes, encoding);
    std::string_view line;
    Lines lines;
    while (reader.Next(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, (Lines{"one", "two"}));
}

}  // namespace
}  // namespace tp::plaintext
