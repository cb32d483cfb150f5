#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "report/rcolumn.h"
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
    // Per report column, every value of the group's records, for totals other than sums.
    std::vector<Tally> aTally;
    // The least height of the header and footer bands in device pixels: room for what is placed
    // with them (TRPlaced). A band with room prints even without a text.
    double nHeaderRoom = 0;
    double nFooterRoom = 0;
    // The header goes to a new page when the first line after it would not fit below it.
    bool lKeep = false;
    // The page the group's current run of records started on.
    int nFirstPage = 0;
    // The group's footer has printed and it has not started again.
    bool lEnded = false;

    void Reset();
    void Stabilize(int nOrder);
    bool Header(double nRow);
    bool Footer(double nRow);
    void Total(double nRow);
    long Evaluate();
    // Reads the group value; true when it differs from the value being printed.
    bool Check();
    // The figure the group's total of report column k shows (aTotal for a sum).
    double TotalOf(size_t k) const;

  private:
    TRGroup() = default;
    // Prints the header or footer text at the body's left edge on an opaque background.
    void Caption(double nRow, const std::string& text, int font);
};

}  // namespace tp
