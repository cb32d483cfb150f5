#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tagtext/composer.h"

namespace tp {
namespace {

// The composer is one per program: every test starts from a fresh one and an empty message log,
// as every test starts from a fresh session.
class ComposerTest : public ::testing::Test {
  protected:
    void SetUp() override { EnsureApplication(); }

    static std::vector<std::string> Alerts() {
        std::vector<std::string> texts;
        for (const KitMessage& m : MessageLog()) {
            if (m.kind == MessageKind::Alert) texts.push_back(m.text);
        }
        return texts;
    }
};

// A command as a host writes it: '@ row, column SAY "literal"'.
std::string Say(const std::string& row, const std::string& column, const std::string& literal) {
    return "@ " + row + ", " + column + " SAY \"" + literal + "\"";
}

TEST_F(ComposerTest, PlacesLiteralsByRowAndColumn) {
    // A row going back starts the next page right after the last line: 59 empty lines, the
    // row-60 line, one empty line for row 1 of the next page, then row 2.
    std::string pageBreak;
    for (int i = 0; i < 59; ++i) pageBreak += "\r\n";
    pageBreak += "end\r\n\r\ntop\r\n";

    struct Placed {
        std::string row, column, literal;
    };
    struct Case {
        const char* name;
        std::vector<Placed> commands;
        std::string text;
    } cases[] = {
        {"first command on row 3", {{"3", "5", "Total"}}, "\r\n\r\n    Total\r\n"},
        {"columns count characters",
         {{"1", "1", "Zo\xC3\xAB"}, {"1", "6", "x"}},
         "Zo\xC3\xAB  x\r\n"},
        {"same row", {{"3", "5", "A"}, {"3", "10", "B"}}, "\r\n\r\n    A    B\r\n"},
        {"moving down", {{"3", "5", "A"}, {"6", "5", "B"}}, "\r\n\r\n    A\r\n\r\n\r\n    B\r\n"},
        {"row going back", {{"60", "1", "end"}, {"2", "1", "top"}}, pageBreak},
        {"column behind the end of the line appends",
         {{"1", "1", "12345678"}, {"1", "5", "X"}},
         "12345678X\r\n"},
        {"row 0 shares the line of row 1", {{"0", "1", "zero"}, {"1", "6", "one"}}, "zero one\r\n"},
        {"blanks around the row", {{"  2 ", "2", "x"}}, "\r\n x\r\n"},
        {"a column that is no number is column 0",
         {{"1", "1", "ab"}, {"1", "abc", "c"}},
         "abc\r\n"},
        {"a fractional column counts its whole part", {{"1", "3.9", "x"}}, "  x\r\n"},
        {"an empty literal", {{"2", "3", ""}}, "\r\n  \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetComposer();
        for (const Placed& p : c.commands) ToText(Say(p.row, p.column, p.literal), "");
        EXPECT_EQ(GetText(), c.text);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ComposerTest, VariableValuesComeFromTheCallerAndLiteralsFromTheCommand) {
    ToText("@ 1, 10 SAY cName", "Widget");
    ToText("@ 2, 1 Say \"mixed case\"", "ignored");
    ToText("@ 3, 1 say nTotal", "12.50");
    ToText("@ 4,1 SAY \"a \"quoted\" word\"", "ignored");  // up to the command's last character
    EXPECT_EQ(GetText(), "         Widget\r\nmixed case\r\n12.50\r\na \"quoted\" word\r\n");
}

TEST_F(ComposerTest, GetText2ShowsCompletedLinesOnly) {
    EXPECT_FALSE(GetText2().has_value()) << "unset before anything is composed";
    ToText(Say("1", "1", "one"), "");
    EXPECT_EQ(GetText2(), "") << "row 1 is still the current line";
    ToText(Say("2", "1", "two"), "");
    EXPECT_EQ(GetText2(), "one\r\n");
    EXPECT_EQ(GetText2(), "one\r\n") << "looking takes nothing";
    EXPECT_EQ(GetText(), "one\r\ntwo\r\n");
    EXPECT_EQ(GetText2(), "");
}

TEST_F(ComposerTest, GetTextBeforeAnythingIsOneEmptyLine) {
    EXPECT_EQ(GetText(), "\r\n");
    EXPECT_EQ(GetText2(), "");
}

TEST_F(ComposerTest, EachDocumentCountsRowsFromItsOwnTop) {
    ToText(Say("5", "1", "first"), "");
    GetText();
    ToText(Say("3", "1", "second"), "");  // lower than the last document's last row
    EXPECT_EQ(GetText(), "\r\n\r\nsecond\r\n");
    ToText(Say("1", "1", "a"), "");
    GetText();
    ToText(Say("2", "1", "third"), "");  // higher than the last document's last row
    EXPECT_EQ(GetText(), "\r\nthird\r\n");
}

TEST_F(ComposerTest, CommandsWithoutAUsableRowPlaceNothing) {
    const std::string noComma = "@ 3 SAY \"x\"";
    const std::string noAt = "3, 1 SAY \"x\"";
    const std::string negative = Say("-1", "1", "x");
    const std::string fraction = Say("2.5", "1", "x");
    const std::string word = Say("nRow", "1", "x");
    const std::string trailing = Say("3x", "1", "x");
    const std::string empty = Say("", "1", "x");
    const std::string huge = Say("99999999", "1", "x");
    const std::string farColumn = Say("1", "99999999", "x");
    ToText(Say("2", "3", "kept"), "");
    const std::string before = GetText2().value();
    for (const std::string& command :
         {noComma, noAt, negative, fraction, word, trailing, empty, huge, farColumn}) {
        SCOPED_TRACE(command);
        ClearMessageLog();
        ToText(command, "x");
        const std::vector<std::string> alerts = Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(command), std::string::npos) << "the alert names the command";
        EXPECT_EQ(GetText2(), before);
    }
    EXPECT_EQ(GetText(), "\r\n  kept\r\n") << "the current line and row are untouched";
}

TEST_F(ComposerTest, RejectedFirstCommandLeavesTheComposerUnset) {
    ToText("@ SAY \"x\"", "");
    EXPECT_FALSE(GetText2().has_value());
}

TEST_F(ComposerTest, WholeRowsWrittenWithSignOrPointAreRows) {
    ToText(Say("+2", "1", "a"), "");
    ToText(Say("3.0", "1", "b"), "");
    ToText(Say("-0", "1", "c"), "");  // row 0: back to the top of a new page
    EXPECT_EQ(GetText(), "\r\na\r\nb\r\nc\r\n");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ComposerTest, MissingSayPlacesNothingButTheFirstRowIsReached) {
    ToText("@ 3, 1 SHOW \"x\"", "value");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Error in finding \"SAY\" in line          3");
    EXPECT_EQ(GetText2(), "\r\n\r\n") << "rows 1 and 2 were added on the way to row 3";
    ToText(Say("3", "3", "three"), "");
    ToText("@ 5, 1", "");  // a row below the current one is only reached by placing something
    EXPECT_EQ(GetText2(), "\r\n\r\n");
    EXPECT_EQ(GetText(), "\r\n\r\n  three\r\n");
}

TEST_F(ComposerTest, MissingSayOnANewPageStillStartsThePage) {
    ToText(Say("5", "1", "five"), "");
    ToText("@ 2, 1", "");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Error in finding \"SAY\" in line          2");
    EXPECT_EQ(GetText2(), "\r\n\r\n\r\n\r\nfive\r\n\r\n");
}

TEST_F(ComposerTest, LongWorkKeepsTheWindowResponsive) {
    struct Case {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"rows added by a command", [] { ToText(Say("3", "1", "x"), ""); }},
        {"line ends dropped from a wrapped text", [] { MemWrap("text\r\n\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorArrow();
        bool handled = false;
        QTimer::singleShot(0, [&handled] { handled = true; });
        c.work();
        EXPECT_TRUE(handled) << "pending events are handled";
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        CursorArrow();
        SysRefresh();  // the timer of a failed case must not outlive its flag
    }
}

TEST_F(ComposerTest, MemWrapCutsAtTheLastBlankOfTheWindow) {
    long rest = -1;
    EXPECT_EQ(MemWrap("The quick brown fox", 1, 10, &rest), "The quick");
    EXPECT_EQ(rest, 9);
    EXPECT_EQ(MemWrap("", 1, 10, &rest), "brown fox");
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(MemWrap("", 1, 10, &rest), "");
    EXPECT_EQ(rest, 0);
}

// Every line a host gets by calling MemWrap with the text, then with "" until nothing is left.
std::vector<std::string> WrapAll(const std::string& text, int left, int right) {
    std::vector<std::string> lines;
    long rest = 0;
    lines.push_back(MemWrap(text, left, right, &rest));
    for (int guard = 0; rest > 0 && guard < 1000; ++guard) {
        lines.push_back(MemWrap("", left, right, &rest));
    }
    EXPECT_EQ(rest, 0) << "the wrap comes to an end";
    return lines;
}

TEST_F(ComposerTest, MemWrapLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text;
        int left, right;
        Lines lines;
    } cases[] = {
        {"a word longer than the span is cut one past it",
         "abcdefghijkl",
         1,
         5,
         {"abcdef", "ghijkl"}},
        {"CR LF ends a line", "one\r\ntwo three", 1, 70, {"one", "two three"}},
        {"empty lines in the text stay", "a\r\n\r\nb", 1, 70, {"a", "", "b"}},
        {"one blank after a cut is dropped, more stay", "abcd  ef", 1, 3, {"abcd", " ef"}},
        {"trailing CR LF pairs and blanks go before cutting",
         "last words  \r\n\r\n\r\n",
         1,
         70,
         {"last words  "}},
        {"blanks after the last line end go first", "text\r\n\r\n   ", 1, 70, {"text"}},
        {"soft line breaks vanish", "soft\x8D\nly joined", 1, 70, {"softly joined"}},
        {"the span is counted from the left margin", "aa bb cc dd", 11, 15, {"aa bb", "cc dd"}},
        {"a lone CR ends a line and is consumed", "ab\rcd\ref", 1, 70, {"ab", "cd", "ef"}},
        {"a lone CR at the very start", "\rxy", 1, 70, {"", "xy"}},
        {"a span narrower than a character still advances", "abc", 9, 1, {"a", "b", "c"}},
        {"a text of blanks only", "    ", 1, 70, {""}},
        {"widths count characters",
         "\xCE\xB1\xCE\xB2 \xCE\xB3",
         1,
         4,
         {"\xCE\xB1\xCE\xB2 \xCE\xB3"}},
        {"a long word is cut between characters",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
         1,
         1,
         {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapAll(c.text, c.left, c.right), c.lines);
    }
}

TEST_F(ComposerTest, MemWrapRestCountsWhatIsLeft) {
    long rest = -1;
    MemWrap("alpha beta gamma", 1, 5, &rest);  // "alpha", then " beta gamma" less its blank
    EXPECT_EQ(rest, 10);
    EXPECT_EQ(MemWrap("", 1, 5, &rest), "beta");
    EXPECT_EQ(rest, 5);
    // A new text replaces what was left of the old one.
    EXPECT_EQ(MemWrap("new", 1, 5, &rest), "new");
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(MemWrap("", 1, 5), "") << "the rest argument may be left out";
}

TEST_F(ComposerTest, MemWrapDefaultsToSeventyColumns) {
    const std::string text = std::string(71, 'x') + " " + std::string(5, 'y');
    long rest = 0;
    EXPECT_EQ(MemWrap(text, 1, 70, &rest), std::string(71, 'x'));
    EXPECT_EQ(MemWrap(text), std::string(71, 'x'));
    EXPECT_EQ(MemWrap(""), "yyyyy");
}

TEST_F(ComposerTest, WrappedLinesComposeThroughCommands) {
    long rest = 0;
    int row = 1;
    std::string line = MemWrap("Goods are shipped within two days", 1, 12, &rest);
    for (;;) {
        ToText("@ " + std::to_string(row++) + ", 3 SAY MEMOLINE", line);
        if (rest == 0) break;
        line = MemWrap("", 1, 12, &rest);
    }
    EXPECT_EQ(GetText(), "  Goods are\r\n  shipped\r\n  within two\r\n  days\r\n");
}

}  // namespace
}  // namespace tp
