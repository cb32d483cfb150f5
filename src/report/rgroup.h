#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "report/report.h"

namespace tp {

// A group of consecutive records with the same group value: a header before them, a footer with
// the group's totals after them, optionally a new page after the footer.
class TP_EXPORT TRGroup {
  public:
    // Defaults: group value "", no header, footer "Total...", font 1, no eject.
    static std::shared_ptr<TRGroup> New(DataCallback bGroup = {}, TextCallback bHeader = {},
                                        TextCallback bFooter = {}, FontCallback bFont = {},
                                        bool lEject = false, TReport* oReport = nullptr);

    TReport* oReport = nullptr;
    std::vector<double> aTotal;  // per report column
    DataCallback bGroup;
    TextCallback bHeader;
    TextCallback bFooter;
    FontCallback bHeadFont;
    FontCallback bFootFont;
    std::string cValue;     // text form of the value of the group being printed
    std::string cOldValue;  // text form of the value last read
    long nCounter = 0;
    double nHeaderHeight = 0;
    double nFooterHeight = 0;
    int nOrder = 0;
    bool lEject = false;
    bool lNeedStart = false;
    bool lHeader = false;
    bool lFooter = false;
    Value Cargo;

    void Reset();
    void Stabilize(int nOrder);
    bool Header(double nRow);
    bool Footer(double nRow);
    void Total(double nRow);
    long Evaluate();
    // Reads the group value; true when it differs from the value being printed.
    bool Check();

  private:
    TRGroup() = default;
    // Prints the header or footer text at the body's left edge on an opaque background.
    void Caption(double nRow, const std::string& text, int font);
};

}  // namespace tp
