#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "data/memo.h"
#include "report/report.h"

namespace tp {

// What a column's totals show: the sum of its numbers (nTotal), how many values it had, their
// average, the least or the greatest.
enum class TotalKind { Sum, Count, Average, Min, Max };

// The values a total is made of: the sum and count of the numbers, the count of all values that
// are not empty (numbers, and texts, dates and flags that are not blank), the least and the
// greatest number.
struct TP_EXPORT Tally {
    double sum = 0;
    long numbers = 0;
    long values = 0;
    double min = 0;
    double max = 0;

    void Add(const Value& v);
    // The figure a total of `kind` shows: 0 for the average, least or greatest of no numbers.
    double Of(TotalKind kind) const;
    void Reset() { *this = Tally(); }
};

// How one cell prints where its column's condition asks for more than the column's own look:
// another font of the report, a text colour, a background. What is unset stays as the column has
// it.
struct TP_EXPORT CellStyle {
    std::optional<int> font;
    std::optional<Color> color;
    std::optional<Color> shade;
};

// One column of a report: title lines, data lines per record, a running total, and the column's
// own drawing of its cells, underlines and separator rules. Its width is a count of characters
// times the width of the report's measuring pattern, never the width of the actual text.
class TP_EXPORT TRColumn {
  public:
    // Unset title, data or picture lists take one line giving "" (one empty picture); an empty
    // list stays empty. cAlign unset: "RIGHT" when the first data value is a number now, else
    // "LEFT".
    static std::shared_ptr<TRColumn> New(
        std::optional<TextLines> aTitle = std::nullopt, double nCol = 0,
        std::optional<std::vector<DataCallback>> aData = std::nullopt, double nSize = 0,
        std::optional<std::vector<std::string>> aPicture = std::nullopt,
        FontCallback bDataFont = {}, bool lTotal = false, std::function<bool()> bTotalExpr = {},
        std::optional<std::string> cAlign = std::nullopt, bool lShadow = false, bool lGrid = false,
        int nPen = 1, TReport* oReport = nullptr);

    TReport* oReport = nullptr;
    std::vector<DataCallback> aData;
    std::vector<TextCallback> aTitle;
    std::vector<std::string> aPicture;
    FontCallback bDataFont;
    FontCallback bTitleFont;
    FontCallback bTotalFont;
    std::function<bool()> bTotalExpr;
    std::function<Value()> bColor;  // kept for applications; the engine does not use it
    std::string cTotalPict;
    double nWidth = 0;
    double nDataHeight = 0;
    double nTitleHeight = 0;
    double nTotal = 0;
    double nCol = 0;
    double nSize = 0;
    int nPad = 1;
    int nPen = 1;
    int nOrder = 0;
    double nCalCol = 0;
    int nCurLine = 0;
    bool lTotal = false;
    bool lShadow = false;
    bool lGrid = false;
    bool lTotalExpr = false;
    bool lUnderline = false;
    bool lDobleUnd = false;
    bool lTextUnd = false;
    bool lSeparator = true;
    Value Cargo;
    // What the totals show (the page and report totals, and the groups'); Sum is nTotal.
    TotalKind nTotalKind = TotalKind::Sum;
    // Every value the total took, for the kinds other than Sum.
    Tally oTally;
    // Called for every data cell printed, on the record being printed: the cell's style (a
    // condition that prints negative amounts in red). Unset: every cell in the column's look.
    std::function<CellStyle()> bStyle;
    // A width in device pixels, used instead of nSize and the data when not 0.
    double nFixedWidth = 0;
    // Texts the column of computed width (nSize 0) must be wide enough for, as they are drawn,
    // besides its titles and the current record's data: the widest values of all the records
    // (TReport::lMeasureAll fills them).
    std::vector<std::string> aFitTexts;

    void Stabilize(int nOrder);
    void SayTitle(double nRow = 0, std::optional<double> nCol = std::nullopt, int nLine = 1);
    void SayData(double nRow = 0, std::optional<double> nCol = std::nullopt, int nLine = 1);
    void SayTotal(double nRow = 0, std::optional<double> nCol = std::nullopt);
    void Separator(std::optional<double> nRow = std::nullopt, bool lForce = false);
    // Prints long text over as many report lines as it needs (cAlt replaces an empty cText).
    void SayMemo(const std::string& cText, const std::string& cAlt, TReport& oReport);
    // After memo line nLine, skips the blank lines that follow; gives the last one skipped.
    long GetTop(const std::string& cText, long nLine, long nLast) const;
    long GetTop(const MemoLines& lines, long nLine, long nLast) const;
    void Underline(std::optional<bool> lText = std::nullopt,
                   std::optional<bool> lDouble = std::nullopt, int nLine = 1,
                   std::optional<double> nRow = std::nullopt);
    void TitleHeight(int nLine = 1);

    // The figure the column's totals show: nTotal for a sum, else from oTally.
    double TotalValue() const;

    // The formatted text of data line nLine on the current record.
    std::string DataText(int nLine) const;
    int DataFont() const;
    int TitleFont() const;
    int TotalFont() const;

    static constexpr int kMemoWidth = 74;

    // When the report fits its page: the lines a cell's text takes in the column, wrapped when
    // the column is left-aligned, else one line ended by "…" where it is too wide.
    std::vector<std::string> FitLines(const std::string& text, int font) const;
    // The number of lines data line nLine of the current record takes.
    int DataLineCount(int nLine) const;
    // Wraps the title lines to the column's width; their number.
    int WrapTitles();

  private:
    TRColumn() = default;
    ReportDevice& Device() const;
    // Width of `chars` copies of the report's measuring pattern in font n.
    double PatternWidth(size_t chars, int font) const;
    void Cell(double nRow, double x, const std::string& text, int font,
              std::optional<Color> color = std::nullopt);
    // A text already fitted to the column, put in its cell.
    void Put(double nRow, double x, const std::string& shown, int font,
             std::optional<Color> color = std::nullopt);
    double TextWidth(std::string_view text, int font) const;
    // Fills the cell from `left` across the column's width with a cell style's background.
    void Shade(double top, double left, double bottom, Color color);

    std::vector<std::string> titleLines_;  // the titles wrapped to the width, when fitting
    // The lines FitLines gave last: a record's cell is asked for its height, then printed.
    struct FitCache {
        std::string text;
        int font = 0;
        double width = -1;
        std::vector<std::string> lines;
    };
    mutable FitCache fitCache_;
    std::shared_ptr<TBrush> styleBrush_;  // the last background a cell style asked for
    // The lines of the record's cell that DataLineCount fitted, which SayData then prints: a
    // cell's data is asked for, formatted and measured once.
    struct PendingCell {
        long record = -1;  // the report's nCounter when it was made
        int line = 0;
        std::vector<std::string> lines;
    };
    mutable PendingCell pending_;
};

}  // namespace tp
