#include <gtest/gtest.h>

#include <cerrno>

#include "core/failure.h"

namespace tp {
namespace {

using Step = Failure::Step;

// Every message of a failure reads one way: the step and the file, or the place of a parse, then
// the reason; the hint after it. The file messages are those users and scripts already read.
TEST(Failure, TextReadsAsTheMessagesDo) {
    auto with = [](Failure f, auto change) {
        change(f);
        return f;
    };
    struct Case {
        const char* what;
        Failure failure;
        std::string text;
    };
    const Case cases[] = {
        {"a file not written",
         {"/home/ann/MyApp.ini", EACCES, Step::Write},
         "cannot write /home/ann/MyApp.ini: Permission denied"},
        {"a file not read", {"b.spl", EIO}, "cannot read b.spl: Input/output error"},
        {"a device not opened",
         {"/dev/lp9", ENXIO, Step::Open},
         "cannot open /dev/lp9: No such device or address"},
        {"a part file not created",
         {"out/a.pdf", EROFS, Step::Create},
         "cannot create out/a.pdf: Read-only file system"},
        {"an output not replaced",
         {"out/a.pdf", EXDEV, Step::Replace},
         "cannot replace out/a.pdf: Invalid cross-device link"},
        {"a reason in words",
         {"-", 0, Step::Write, "it is closed"},
         "cannot write -: it is closed"},
        {"words and the system's reason",
         {"fwp0101.emf", EIO, Step::Read, "is cut short"},
         "cannot read fwp0101.emf: is cut short: Input/output error"},
        {"no reason at all", {"x.pdf", 0, Step::Write}, "cannot write x.pdf"},
        {"no path: the problem alone",
         {"", 0, Step::Open, "The spooler has no queue Jet (not found)."},
         "The spooler has no queue Jet (not found)."},
        {"a parse failure at line and column",
         Failure::Parse("printers.ini", 4, 12, "[Laser] Resolution=abc is not a number"),
         "printers.ini:4:12: [Laser] Resolution=abc is not a number"},
        {"a parse failure without a column", Failure::Parse("fonts.txt", 9, 0, "more than 7 fonts"),
         "fonts.txt:9: more than 7 fonts"},
        {"a parse failure of an input without a name",
         Failure::Parse("", 2, 5, "\">\" code missing at end of font spec"),
         "line 2, column 5: \">\" code missing at end of font spec"},
        {"a parse failure without a place", Failure::Parse("--columns", 0, 0, "names no field"),
         "--columns: names no field"},
        {"a one-line input without a name, its place in the words",
         Failure::Parse("", 0, 9, "At character 9 of the column list: unknown word"),
         "At character 9 of the column list: unknown word"},
        {"with a hint",
         with(Failure{"sales.csv", ENOENT},
              [](Failure& f) { f.hint = "check that it exists and may be read"; }),
         "cannot read sales.csv: No such file or directory; check that it exists and may be read"},
        {"nothing known", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.failure.Text(), c.text) << c.what;
    }
}

TEST(Failure, WhereNamesTheFileOrSaysThePlaceInWords) {
    const struct {
        Failure failure;
        const char* where;
    } cases[] = {
        {Failure::Parse("sales.csv", 3, 7, ""), "sales.csv:3:7"},
        {Failure::Parse("sales.csv", 3, 0, ""), "sales.csv:3"},
        {Failure::Parse("sales.csv", 0, 0, ""), "sales.csv"},
        {Failure::Parse("", 3, 7, ""), "line 3, column 7"},
        {Failure::Parse("", 3, 0, ""), "line 3"},
        {Failure::Parse("", 0, 7, ""), "column 7"},
        {Failure{"a.ini", EACCES}, "a.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.failure.Where(), c.where);
}

TEST(Failure, MissingIsNoFileOrNoDirectoryOnTheWay) {
    const struct {
        int error;
        bool missing;
    } cases[] = {{ENOENT, true}, {ENOTDIR, true}, {EACCES, false}, {EISDIR, false}, {0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ((Failure{"a.ini", c.error}.Missing()), c.missing) << c.error;
    }
}

// Places are counted as people and editors count them: lines from 1, columns in characters
// from 1, a UTF-8 letter being one column and a CR part of its line's end.
TEST(Failure, PositionInCountsLinesAndCharacters) {
    const std::string text = "Name,City\r\nZo\xC3\xAB,K\xC3\xB6ln\r\n\"open,3\n";
    struct Case {
        const char* what;
        std::size_t at;
        long firstLine;
        long line, column;
    };
    const Case cases[] = {
        {"the first byte", 0, 1, 1, 1},
        {"the CR of the first line", 9, 1, 1, 10},
        {"the start of the second line", 11, 1, 2, 1},
        {"after a two-byte letter", text.find(",K"), 1, 2, 4},
        {"after two two-byte letters", text.find("\r\n\""), 1, 2, 9},
        {"the third line", text.find('"'), 1, 3, 1},
        {"a record that starts on line 40", text.find('"'), 40, 42, 1},
        {"past the end", text.size() + 10, 1, 4, 1},
    };
    for (const Case& c : cases) {
        const TextPosition at = PositionIn(text, c.at, c.firstLine);
        EXPECT_EQ(at.line, c.line) << c.what;
        EXPECT_EQ(at.column, c.column) << c.what;
    }
}

}  // namespace
}  // namespace tp
