/*
 * Builds the text of an error report from an error record and facts gathered beforehand.
 * ErrorReportText puts the Application section first, then hands one Lines buffer to a helper per
 * section, so the order of its calls is the order of the report. The number and padding helpers
 * ahead of them keep the columns in line. ErrorMessage, StackCallLines and
 * ReportApplicationSection can also be called on their own and give the same text as inside the
 * full report.
 */
#include "errors/error_report.h"

#include <cstdio>

namespace tp {

namespace {

constexpr const char* kEnd = "\r\n";
constexpr std::size_t kMaxStackLevels = 72;
// The report names the runtime's stack in a label of exactly twenty characters.
constexpr const char* kStackLabel = "Stack (C++ runtime):";

std::string Plain(long long n) {
    return std::to_string(n);
}

std::string Spaces(std::size_t n) {
    return std::string(n, ' ');
}

// The remainder by 100 keeps the last two digits, so a year of 2024 gives "24" and a month of 7
// gives "07". A negative remainder loses its sign, which holds the result at two characters.
std::string TwoDigits(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n % 100 < 0 ? -(n % 100) : n % 100);
    return buf;
}

// Only spaces are removed. A name made up of spaces comes back empty, which StackCallLines relies
// on to skip the level.
std::string RightTrimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A fixed-width column: longer texts are cut so the columns after it keep their places.
std::string PadTo(const std::string& s, std::size_t width) {
    if (s.size() >= width) return s.substr(0, width);
    return s + Spaces(width - s.size());
}

// A field of `width` characters, text to the right; a longer text widens it.
std::string RightAligned(const std::string& text, int width) {
    // This test has to come before the subtraction: sizes are unsigned, so a width smaller than
    // the text would wrap round to a huge count of spaces.
    if (static_cast<int>(text.size()) >= width) return text;
    return Spaces(static_cast<std::size_t>(width) - text.size()) + text;
}

// Digits with commas between thousands: "45,056".
std::string Grouped(const std::string& digits) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits still to come, this one included, are a multiple of
        // three: for "45056" that is at i = 2. The test on i keeps "123456" from starting with a
        // comma. The digits must carry no sign; SizeIn adds it afterwards.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string FlagText(bool flag) {
    return flag ? ".T." : ".F.";
}

// Collects report text. Add and Heading write the line endings themselves, so callers pass lines
// without one.
class Lines {
  public:
    void Add(const std::string& line) { text_ += line + kEnd; }
    void Empty() { text_ += kEnd; }
    void Heading(const std::string& title, const std::string& rule) {
        // The blank line comes first, so it separates the section from whatever was written before
        // it.
        Empty();
        Add(title);
        Add(rule);
    }
    // For text that already has its line endings, such as the finished Application section;
    // nothing is added to it.
    void Append(const std::string& text) { text_ += text; }
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
};

void AddStackSection(Lines& out, const ErrorReportFacts& facts) {
    out.Heading("Stack Calls", "===========");
    for (const std::string& line : StackCallLines(facts.aStack)) out.Add(line);
}

void AddSystemSection(Lines& out, const ErrorReportFacts& facts) {
    out.Heading("System", "======");
    out.Add("   CPU type: " + facts.cCpu);
    const long long memory = facts.nMemoryKb + 768;
    // The division cuts the fraction rather than rounding: 8192 in nMemoryKb makes 8960, printed
    // with 8 megas.
    out.Add("   Hardware memory: " + Plain(memory) + " (" + Plain(memory / 1024) + " megas)");
    out.Empty();
    out.Add("   Free System resources: % " + Plain(GetFreeSystemResources(0)));
    out.Add("        GDI    resources: % " + Plain(GetFreeSystemResources(1)));
    out.Add("        User   resources: % " + Plain(GetFreeSystemResources(2)));
    out.Empty();
    out.Add("   Windows and MsDos versions: " + NumberIn(facts.nOsMajor, 2) + "." +
            NumberIn(facts.nOsMinor, 2) + ", " + NumberIn(facts.nOsBuild, 2) + "." +
            NumberIn(facts.nOsPlatform, 2));
    // The distinct titles are gathered before any is written because their count stands above the
    // list. A title keeps the place of its first occurrence: A, B, A gives a count of 2 and then A
    // and B, numbered 1 and 2.
    std::vector<std::string> titles;
    for (const std::string& title : facts.aWindowTitles) {
        bool seen = false;
        for (const std::string& t : titles) seen = seen || t == title;
        if (!seen) titles.push_back(title);
    }
    out.Add("   Windows total applications running: " + NumberIn(std::ssize(titles), 3));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        out.Add("    " + NumberIn(static_cast<long long>(i) + 1, 3) + " " + titles[i]);
    }
}

void AddVariablesSection(Lines& out, const ErrorReportFacts& facts) {
    out.Heading("Variables in use", "================");
    out.Add("   Procedure     Type   Value");
    out.Add("   ==========================");
    // Numbering starts at 1 on each call, so a procedure's parameters and its locals are counted
    // separately.
    auto addVars = [&out](const char* label, const std::vector<ReportVariable>& vars) {
        for (std::size_t j = 0; j < vars.size(); ++j) {
            out.Add(std::string("     ") + label + " " +
                    NumberIn(static_cast<long long>(j) + 1, 3) + ":    " + vars[j].cType + "    " +
                    vars[j].cInfo);
        }
    };
    for (const ReportProcedure& proc : facts.aProcedures) {
        out.Add("   " + RightTrimmed(proc.cName));
        addVars("Param", proc.aParams);
        addVars("Local", proc.aLocals);
    }
}

void AddTablesSections(Lines& out, const ErrorReportFacts& facts) {
    out.Heading("Linked RDDs", "===========");
    for (const std::string& driver : facts.aDrivers) out.Add("   " + driver);

    out.Heading("DataBases in use", "================");
    for (const ReportTable& t : facts.aTables) {
        out.Empty();
        // The arrow and the three spaces are equally wide, so the aliases line up whether or not
        // an area is the current one.
        out.Add(NumberIn(t.nArea, 3) + ": " + (t.lCurrent ? "=> " : "   ") + PadTo(t.cAlias, 15) +
                Spaces(20) + "RddName: " + t.cDriver);
        out.Add("     ==============================");
        out.Add("     RecNo    RecCount    BOF   EOF");
        out.Add("    " + NumberIn(t.nRecNo, 5) + Spaces(6) + NumberIn(t.nRecCount, 5) + Spaces(6) +
                FlagText(t.lBof) + "   " + FlagText(t.lEof));
        out.Empty();
        out.Add("     Indexes in use " + Spaces(23) + "TagName");
        // Indexes past the fifteenth are left out without a note; the relations below stop the
        // same way after eight.
        for (std::size_t k = 0; k < t.aIndexes.size() && k < 15; ++k) {
            const ReportIndex& index = t.aIndexes[k];
            out.Add(Spaces(8) + (index.lCurrent ? "=> " : "   ") + PadTo(index.cKey, 35) +
                    index.cName);
        }
        out.Empty();
        out.Add("     Relations in use");
        for (std::size_t k = 0; k < t.aRelations.size() && k < 8; ++k) {
            const ReportRelation& rel = t.aRelations[k];
            out.Add(Spaces(8) + NumberIn(static_cast<long long>(k) + 1, 10) + ": TO " + rel.cExpr +
                    " INTO " + rel.cTargetAlias);
        }
    }
}

void AddClassesSection(Lines& out, const ErrorReportFacts& facts) {
    out.Heading("Classes in use:", "===============");
    // The first empty name ends the list, even if other names follow it. The size test stands
    // first so that an element is read only when it exists.
    for (std::size_t i = 0; i < facts.aClasses.size() && !facts.aClasses[i].empty(); ++i) {
        out.Add("   " + NumberIn(static_cast<long long>(i) + 1, 3) + " " + facts.aClasses[i]);
    }
}

void AddMemorySection(Lines& out, const ErrorReportFacts& facts) {
    const ReportMemory& m = facts.tMemory;
    out.Heading("Memory Analysis", "===============");
    out.Add("   Static memory:");
    out.Add("      data segment: 64k");
    out.Add("      Initial size:       " + Plain(m.nInitialData) + " bytes  (SYMP=" +
            Plain(m.nSymbols) + ", Stack=" + Plain(m.nStack) + ", Heap=" + Plain(m.nHeap) + ")");
    // Each static variable counts as 14 bytes. With 100 of them and 20000 bytes of initial data,
    // this line shows 65535 - 1400 - 20000 = 44135 and the next one 1400.
    out.Add(Spaces(6) + kStackLabel + Plain(65535 - 14 * m.nStatics - m.nInitialData) + " bytes");
    out.Add("      " + Plain(m.nStatics) + " Static variables: " + Plain(14 * m.nStatics) +
            " bytes");
    out.Empty();
    out.Add("   Dynamic memory consume:");
    out.Add("      Actual  Value: " + SizeIn(m.nInUse, 10) + " bytes");
    out.Add("      Highest Value: " + SizeIn(m.nHighest, 10) + " bytes");
}

}  // namespace

std::string NumberIn(long long n, int width) {
    return RightAligned(std::to_string(n), width);
}

// Tries the units from plain bytes upwards and stops at the first whose text fits `width`, with
// sign, commas and unit letter counted. In a grouped field of nine, 10000000 would be
// "10,000,000", ten characters, so K is tried: (10000000 + 512) / 1024 = 9766, written "9,766K".
// If not even P fits, the P text is kept and widens the field.
std::string SizeIn(long long bytes, int width, bool grouped) {
    constexpr const char* kUnits[] = {"", "K", "M", "G", "T", "P"};
    const bool negative = bytes < 0;
    // Negating in unsigned arithmetic also works for the lowest long long, whose positive
    // counterpart does not fit the signed type.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(bytes)
                                                  : static_cast<unsigned long long>(bytes);
    std::string text;
    for (std::size_t unit = 0; unit < std::size(kUnits); ++unit) {
        // Rounded to the nearest whole unit of 1024 to the power `unit`.
        const unsigned long long divisor = 1ULL << (10 * unit);
        const unsigned long long value =
            unit == 0 ? magnitude : (magnitude + divisor / 2) / divisor;
        std::string digits = std::to_string(value);
        if (grouped) digits = Grouped(digits);
        text = (negative ? "-" : "") + digits + kUnits[unit];
        if (static_cast<int>(text.size()) <= width) break;
    }
    return RightAligned(text, width);
}

std::string SizeWithCommas(long long bytes) {
    return SizeIn(bytes, 9, true);
}

std::string ErrorMessage(const ErrorRecord& error) {
    std::string text;
    // An operating system code takes the place of the word: OsCode 2 gives "(DOS Error 2) " and
    // Severity is not looked at.
    if (error.OsCode == 0) {
        text = error.Severity > 1 ? "Error " : "Warning ";
    } else {
        text = "(DOS Error " + Plain(error.OsCode) + ") ";
    }
    text += error.SubSystem + "/" + Plain(error.SubCode);
    text += "  " + error.Description;
    // Only one of the two is shown and the file name wins, whereas ErrorRecord::what adds both.
    if (!error.FileName.empty()) {
        text += ": " + error.FileName;
    } else if (!error.Operation.empty()) {
        text += ": " + error.Operation;
    }
    return text;
}

int GetFreeSystemResources(int /*kind*/) {
    return 90;
}

std::vector<std::string> StackCallLines(const std::vector<StackFrame>& stack) {
    std::vector<std::string> lines;
    // The limit counts levels, nameless ones included: with 10 nameless levels among the first 72
    // of a longer stack, 62 lines come out.
    for (std::size_t i = 0; i < stack.size() && i < kMaxStackLevels; ++i) {
        const std::string name = RightTrimmed(stack[i].cName);
        if (name.empty()) continue;
        lines.push_back("   Called from " + name + "(" + Plain(stack[i].nLine) + ")");
    }
    return lines;
}

std::string ReportApplicationSection(const ErrorRecord& error, const ErrorReportFacts& facts) {
    Lines out;
    const ReportClock& c = facts.tClock;
    // Plain Add calls instead of Heading keep a blank line from opening the report.
    out.Add("Application");
    out.Add("===========");
    out.Add("   Path and name: " + facts.cProgramPath);
    out.Add("   Size: " + SizeWithCommas(facts.nProgramSize) + " bytes");
    out.Add("   Max files handles permited: ( SetHandleCount() ) " +
            NumberIn(facts.nHandleCount, 3));
    out.Add("   Error ocurred at: " + TwoDigits(c.nMonth) + "/" + TwoDigits(c.nDay) + "/" +
            TwoDigits(c.nYear) + ", " + TwoDigits(c.nHour) + ":" + TwoDigits(c.nMinute) + ":" +
            TwoDigits(c.nSecond));
    out.Add("   Error description: " + ErrorMessage(error));
    if (!error.Args.empty()) {
        out.Add("   Args:");
        for (std::size_t i = 0; i < error.Args.size(); ++i) {
            // ArgTypes may be shorter than Args, so the index is checked first. A first argument
            // without a type prints as "     [   1] = C   " followed by its text.
            const char type = i < error.ArgTypes.size() ? error.ArgTypes[i] : 'C';
            out.Add("     [" + NumberIn(static_cast<long long>(i) + 1, 4) + "] = " + type + "   " +
                    error.Args[i]);
        }
    }
    return out.Text();
}

std::string ErrorReportText(const ErrorRecord& error, const ErrorReportFacts& facts) {
    Lines out;
    out.Append(ReportApplicationSection(error, facts));
    AddStackSection(out, facts);
    AddSystemSection(out, facts);
    AddVariablesSection(out, facts);
    AddTablesSections(out, facts);
    AddClassesSection(out, facts);
    AddMemorySection(out, facts);
    return out.Text();
}

}  // namespace tp
