/*
 * Checks the wording of the error report against literal text: the one-line message, the number
 * notations, the sections and the stack list. A made-up error and a made-up set of facts go
 * through ErrorReportText, whose single string SplitCrLf cuts into lines and Section narrows to
 * one titled part for comparison. Another test passes facts left at their defaults to see which
 * headings remain. The facts are fixed in the code, so the expected figures do not depend on the
 * machine.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "errors/error_report.h"

namespace tp {
namespace {

// Cuts the text at CR LF and drops the pair. Text that ends with CR LF adds no empty last line,
// because start then equals the size and the loop stops.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // A tail without CR LF gets a marker, so a report whose last line is left open cannot
            // match the expected lines.
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The lines of a section: from its title up to (not including) the empty line before the next.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& title) {
    std::vector<std::string> out;
    bool in = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!in && lines[i] == title) in = true;
        if (!in) continue;
        // The next section shows itself as an empty line, a title and a line of nothing but '='.
        // The ruler under a table's alias is indented, so its leading blanks keep it from ending
        // "DataBases in use" early.
        if (lines[i].empty() && i + 1 < lines.size() && i + 2 < lines.size() &&
            lines[i + 2].find_first_not_of('=') == std::string::npos && !lines[i + 2].empty()) {
            break;
        }
        out.push_back(lines[i]);
    }
    return out;
}

ErrorRecord SampleError() {
    ErrorRecord e("BASE", 1003, "Variable does not exist", "NAME");
    e.Args = {"x", "3"};
    e.ArgTypes = {'C', 'N'};
    return e;
}

// Several values here exercise a rule of the report: the blanks after SayMemo are trimmed, the
// unnamed stack level is dropped, and the second "Report preview" is neither listed nor counted
// again, which leaves two applications.
ErrorReportFacts SampleFacts() {
    ErrorReportFacts f;
    f.cProgramPath = "/opt/app/tagdemo";
    f.nProgramSize = 45056;
    f.nHandleCount = 1024;
    f.tClock = {2026, 3, 7, 9, 5, 42};
    f.aStack = {{"TTagPrint::SayMemo  ", 214}, {"", 0}, {"main", 12}};
    f.cCpu = "Test CPU 3000";
    // 1047808 KB is 1023.25 MB; the report shows 1024 megas and 1048576 KB, so a part of a
    // megabyte counts as a whole one.
    f.nMemoryKb = 1047808;
    f.nOsMajor = 6;
    f.nOsMinor = 1;
    f.nOsBuild = 123;
    f.nOsPlatform = 2;
    f.aWindowTitles = {"Report preview", "tagdemo", "Report preview"};
    f.aProcedures = {{"SayMemo", {{'A', "Len:   12"}, {'C', "\"abc\""}}, {{'N', "7"}}},
                     {"main", {}, {}}};
    f.aDrivers = {"MEMORY", "CSV", "SQLITE"};
    ReportTable sales;
    sales.nArea = 1;
    sales.cAlias = "SALES";
    sales.cDriver = "SQLITE";
    sales.nRecNo = 12;
    sales.nRecCount = 340;
    sales.lCurrent = true;
    sales.aIndexes = {{"CUSTNO", "CUST", true}};
    sales.aRelations = {{"CUSTNO", "CUSTOMERS"}};
    f.aTables = {sales};
    f.aClasses = {"TReport", "TRColumn"};
    // The 10 becomes the count of static variables, reported as 140 bytes at 14 each. The last
    // figure has eleven digits, too many for its ten places, so it is shown in K: 99999999999 /
    // 1024 rounds to 97656250.
    f.tMemory = {100, 0, 0, 0, 10, 123456, 99999999999};
    return f;
}

TEST(ErrorMessage, DescribesErrorWarningAndOperatingSystemCode) {
    struct Case {
        const char* name;
        ErrorRecord error;
        std::string expected;
    };
    // Takes the record by value and returns the changed copy, so a case can alter a field within
    // the table itself.
    auto with = [](ErrorRecord e, auto change) {
        change(e);
        return e;
    };
    // Unlike what(), the message names one thing after the colon: the file if there is one,
    // otherwise the operation. An operating system code takes the place of the leading word Error,
    // and severity 1 turns that word into Warning.
    const Case cases[] = {
        {"file before operation", ErrorRecord("DBFNTX", 1001, "Open error", "USE", "sales.dbf"),
         "Error DBFNTX/1001  Open error: sales.dbf"},
        {"operation when no file", ErrorRecord("BASE", 1003, "Variable does not exist", "NAME"),
         "Error BASE/1003  Variable does not exist: NAME"},
        {"neither", ErrorRecord("BASE", 2, "Argument error"), "Error BASE/2  Argument error"},
        {"low memory warning",
         with(ErrorRecord("BASE", 5300, "Memory Low"), [](ErrorRecord& e) { e.Severity = 1; }),
         "Warning BASE/5300  Memory Low"},
        {"operating system code",
         with(ErrorRecord("DBFNTX", 1001, "Open error", {}, "a.dbf"),
              [](ErrorRecord& e) { e.OsCode = 32; }),
         "(DOS Error 32) DBFNTX/1001  Open error: a.dbf"},
    };
    for (const Case& c : cases) EXPECT_EQ(ErrorMessage(c.error), c.expected) << c.name;
}

TEST(ErrorReport, NumberNotations) {
    struct Case {
        std::string got, expected;
    };
    // The comma form is nine characters wide. 10,000,000 would need ten, so it becomes 10000000 /
    // 1024 = 9765.6, written 9,766K; 1073741824 would be 1,048,576K, again ten, so it moves on to
    // 1,024M.
    const Case cases[] = {
        {SizeWithCommas(45056), "   45,056"},
        {SizeWithCommas(999), "      999"},
        {SizeWithCommas(1000), "    1,000"},
        {SizeWithCommas(9999999), "9,999,999"},
        // Sizes that do not fit in bytes are written in the first larger unit that fits,
        // rounded: never asterisks for a real figure.
        {SizeWithCommas(10000000), "   9,766K"},
        {SizeWithCommas(23456789), "  22,907K"},
        {SizeWithCommas(1073741824), "   1,024M"},
        {SizeIn(9999999999, 10), "9999999999"},
        {SizeIn(99999999999, 10), " 97656250K"},
        {SizeIn(512, 10), "       512"},
        // Counts too wide for their field widen it.
        {NumberIn(123, 2), "123"},
        {NumberIn(1048576, 3), "1048576"},
        {NumberIn(7, 3), "  7"},
        {NumberIn(-5, 3), " -5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(ErrorReport, SectionsOfASampleError) {
    const std::vector<std::string> lines = SplitCrLf(ErrorReportText(SampleError(), SampleFacts()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "      Highest Value:  97656250K bytes");
    // Two asterisks in a row would mean that a figure had overflowed its field, so no line may
    // hold them.
    for (const std::string& line : lines) EXPECT_EQ(line.find("**"), std::string::npos) << line;
    struct Case {
        const char* section;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Application",
         {"Application", "===========", "   Path and name: /opt/app/tagdemo",
          "   Size:    45,056 bytes", "   Max files handles permited: ( SetHandleCount() ) 1024",
          "   Error ocurred at: 03/07/26, 09:05:42",
          "   Error description: Error BASE/1003  Variable does not exist: NAME",
          "   Args:", "     [   1] = C   x", "     [   2] = N   3"}},
        {"Stack Calls",
         {"Stack Calls", "===========", "   Called from TTagPrint::SayMemo(214)",
          "   Called from main(12)"}},
        {"System",
         {"System", "======", "   CPU type: Test CPU 3000",
          "   Hardware memory: 1048576 (1024 megas)", "", "   Free System resources: % 90",
          "        GDI    resources: % 90", "        User   resources: % 90", "",
          "   Windows and MsDos versions:  6. 1, 123. 2",
          "   Windows total applications running:   2", "      1 Report preview",
          "      2 tagdemo"}},
        {"Variables in use",
         {"Variables in use", "================", "   Procedure     Type   Value",
          "   ==========================", "   SayMemo", "     Param   1:    A    Len:   12",
          "     Param   2:    C    \"abc\"", "     Local   1:    N    7", "   main"}},
        {"Linked RDDs", {"Linked RDDs", "===========", "   MEMORY", "   CSV", "   SQLITE"}},
        {"DataBases in use",
         {"DataBases in use", "================", "",
          "  1: => SALES" + std::string(10, ' ') + std::string(20, ' ') + "RddName: SQLITE",
          "     ==============================", "     RecNo    RecCount    BOF   EOF",
          "       12        340      .F.   .F.", "",
          "     Indexes in use " + std::string(23, ' ') + "TagName",
          "        => CUSTNO" + std::string(29, ' ') + "CUST", "", "     Relations in use",
          "                 1: TO CUSTNO INTO CUSTOMERS"}},
        {"Classes in use:",
         {"Classes in use:", "===============", "     1 TReport", "     2 TRColumn"}},
        {"Memory Analysis",
         {"Memory Analysis", "===============", "   Static memory:", "      data segment: 64k",
          "      Initial size:       100 bytes  (SYMP=0, Stack=0, Heap=0)",
          "      Stack (C++ runtime):65295 bytes", "      10 Static variables: 140 bytes", "",
          "   Dynamic memory consume:", "      Actual  Value:     123456 bytes",
          "      Highest Value:  97656250K bytes"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Section(lines, c.section), c.expected) << c.section;
}

TEST(ErrorReport, MissingSourcesKeepTheirHeadingsOnly) {
    ErrorRecord error("BASE", 2, "Argument error");
    ErrorReportFacts facts;
    const std::string text = ErrorReportText(error, facts);
    EXPECT_EQ(text.find("   Args:"), std::string::npos);
    // The run of line ends is part of the check: an empty section is its title and ruler, with one
    // blank line before the next title.
    EXPECT_NE(text.find("\r\n\r\nDataBases in use\r\n================\r\n\r\nClasses in use:\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n\r\nStack Calls\r\n===========\r\n\r\nSystem\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Every line ends with CR LF: no bare LF anywhere.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "at " << i;
        }
    }
}

TEST(ErrorReport, StackListsAtMostSeventyTwoNamedLevels) {
    std::vector<StackFrame> stack;
    // Odd levels get no name. The limit of 72 counts levels before the unnamed ones are left out,
    // so levels 0 to 71 give the 36 even names f0 to f70; counted afterwards, all 50 named levels
    // would be listed.
    for (int i = 0; i < 100; ++i) stack.push_back({i % 2 ? "" : "f" + std::to_string(i), i});
    const std::vector<std::string> lines = StackCallLines(stack);
    ASSERT_EQ(lines.size(), 36u);  // the 72 innermost levels, half of them unnamed
    EXPECT_EQ(lines.front(), "   Called from f0(0)");
    EXPECT_EQ(lines.back(), "   Called from f70(70)");
}

}  // namespace
}  // namespace tp
