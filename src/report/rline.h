#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "report/report.h"

namespace tp {

// A stack of text lines printed as one block: the page header, the report title or the page
// footer of a report. Each line's text comes from a callback and may change from page to page;
// the block's rows are fixed when the report is laid out. A block whose first line gives ""
// is empty and prints nothing.
class TP_EXPORT TRLine {
  public:
    // nPad: alignment code of every line (1 left, 2 right of the body, 3 centred on the body).
    static std::unique_ptr<TRLine> New(TextLines aLine, TReport* oReport, int nPad = 1);

    TReport* oReport = nullptr;
    std::vector<TextCallback> aLine;
    std::vector<FontCallback> aFont;
    std::vector<std::optional<double>> aRow;
    std::vector<double> aWidth;
    std::vector<int> aPad;
    double nCol = 0;
    double nHeight = 0;
    double nWidth = 0;
    Value Cargo;

    // Measures the block in its lines' fonts and places its first line at nRow.
    void Stabilize(double nRow = 0, double nCol = 0);
    // Prints the block nRowOffset below its rows; cMode "T" is title mode (the title font).
    void Say(double nRowOffset = 0, const std::string& cMode = {});
    // Add, Ins and Del lay a laid-out report out again at once. Font callback default: line 1's.
    void Add(TextCallback bLine = {}, FontCallback bFont = {}, int nPad = 1);
    void Ins(int nPos = 1, TextCallback bLine = {}, FontCallback bFont = {}, int nPad = 1);
    void Del(int nFrom, std::optional<int> nTo = std::nullopt);

    bool IsEmpty() const;

  private:
    TRLine() = default;
    int FontOf(size_t i) const;
    void Relayout();
};

}  // namespace tp
