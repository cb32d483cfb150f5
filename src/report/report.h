#pragma once
// The report/ area: the report engine: TReport, its columns, lines and groups, its run, flow and
// drawing. It may use: report_devices, sources. The map of all areas is docs/architecture.md.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "core/geometry.h"
#include "data/value.h"
#include "device/drawing_objects.h"
#include "report_devices/report_device.h"

namespace tp {

class RecordSource;
class TRColumn;
class TRGroup;
class TRLine;
class TRPlaced;
class ProgressDialog;
class ReportStructure;

// A line of text that may change from page to page (a page number, a date).
using TextCallback = std::function<std::string()>;
using TextLines = std::vector<TextCallback>;
// A value to print: text, number, date, flag or long text.
using DataCallback = std::function<Value()>;
// A font number in the report's font list, from 1.
using FontCallback = std::function<int()>;

// A sheet of labels: each record prints in a cell of its own, nAcross cells in a row and nDown
// rows on a page, filled row by row. Sizes in device pixels; nLeft and nTop place the first cell
// from the printable area's top-left corner. The columns stand in the cell as they stand on a
// page (the first at the cell's left edge), their data lines one under the other from the cell's
// top; a label sheet prints no column titles, totals lines or group bands. A page shorter than
// the sheet holds the rows whose lines fit on it, and the next page goes on with the others.
struct TP_EXPORT TRLabels {
    int nAcross = 1;
    int nDown = 1;
    double nWidth = 0;
    double nHeight = 0;
    double nGapX = 0;  // between two cells of a row
    double nGapY = 0;  // between two rows
    double nLeft = 0;
    double nTop = 0;
};

// The banded report: columns with title and data callbacks, running totals, groups, page header,
// report title and page footer, rules, grids and shading, drawn on a printer, a preview
// recording or a text file while a record source is iterated.
//
// Sizes and positions are device pixels of the report's device (characters and lines on the
// text file); lists are addressed from 1 in every operation that takes a number.
class TP_EXPORT TReport {
  public:
    using ReportCallback = std::function<void(TReport&)>;
    using GroupCallback = std::function<void(TRGroup&)>;

    // aTitle, aHeader, aFooter: line callbacks (none: one line giving ""); aFonts, aPens: the
    // caller's fonts in points and pens (none: 10-point ARIAL, a 1-point solid black pen);
    // oDevice: a device to use (none: the report opens a printer, a preview recording or, for
    // cFile, the text file); the alignment words are "LEFT", "RIGHT", "CENTER", "CENTERED".
    // The caller tests lCreated before using the report.
    static std::shared_ptr<TReport> New(
        TextLines aTitle = {}, TextLines aHeader = {}, TextLines aFooter = {},
        std::vector<std::shared_ptr<TFont>> aFonts = {},
        std::vector<std::shared_ptr<TPen>> aPens = {}, bool lSummary = false,
        std::string cRptFile = {}, std::string cResName = {}, bool lPrinter = false,
        bool lScreen = false, std::string cFile = {},
        std::shared_ptr<ReportDevice> oDevice = nullptr,
        std::optional<std::string> cName = std::nullopt, const std::string& cTitleAlign = "CENTER",
        const std::string& cHeaderAlign = "LEFT", const std::string& cFooterAlign = "LEFT");
    ~TReport();
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    // --- objects ---
    std::shared_ptr<ReportDevice> oDevice;
    // The record source the run iterates; unset, Activate takes the current one. The report
    // reads no other: a source opened or selected while it runs does not change its loop. One
    // that is closed (or gone) during the run is at its end.
    RecordSource* oSource = nullptr;
    std::unique_ptr<TRLine> oTitle;
    std::unique_ptr<TRLine> oHeader;
    std::unique_ptr<TRLine> oFooter;
    std::unique_ptr<ProgressDialog> oRptWnd;
    std::shared_ptr<TBrush> oShdBrush;
    std::shared_ptr<TPen> oPenHorz;
    double nPenHorzWidth = 0;  // width of oPenHorz, unrounded: rules keep its fraction

    // --- lists ---
    std::vector<std::shared_ptr<TRGroup>> aGroups;
    std::vector<std::shared_ptr<TRColumn>> aColumns;
    std::vector<std::shared_ptr<TFont>> aFont;
    std::vector<double> aCols;
    std::vector<std::vector<TextCallback>> aText;  // [column][title line]
    std::vector<std::vector<DataCallback>> aData;  // [column][data line]
    std::vector<std::shared_ptr<TPen>> aPen;
    std::vector<double> aDataHeight;
    std::vector<Color> aClrText;

    // --- callbacks ---
    std::function<bool()> bFor;
    std::function<bool()> bWhile;
    ReportCallback bInit;
    ReportCallback bEnd;
    ReportCallback bStartPage;
    ReportCallback bEndPage;
    GroupCallback bStartGroup;
    GroupCallback bEndGroup;
    ReportCallback bStartLine;
    ReportCallback bEndLine;
    ReportCallback bChange;
    ReportCallback bPostEnd;
    ReportCallback bPostPage;
    GroupCallback bPostGroup;
    std::function<Value(long)> bSkip;  // replaces the record source's move
    std::function<int()> bStdFont;
    std::function<void(std::shared_ptr<ReportDevice>)> bPreview;
    ReportCallback bStartRecord;

    // --- texts ---
    std::string cRptFile;
    std::string cResName;
    std::string cFile;
    std::string cName;
    std::string cPageTotal;
    std::string cGrandTotal;
    std::string cCharPattern = "B";

    // --- numbers ---
    double nWidth = 0;
    double nHeight = 0;
    double nMargin = 0;
    double nRow = 0;
    int nPage = 0;
    int nMaxTitle = 0;
    int nMaxData = 0;
    double nSeparator = 0;
    double nLeftMargin = 0;
    double nRightMargin = 0;
    double nTopMargin = 0;
    double nDnMargin = 0;
    double nTitleRow = 0;
    double nBottomRow = 0;
    double nStdLineHeight = 0;
    double nRptWidth = 0;
    int nLogPixX = 0;
    int nLogPixY = 0;
    double nFirstdrow = 0;
    double nLastdrow = 0;
    double nTitleHeight = 0;
    long nCounter = 0;
    int nTotalLine = 2;
    int nGroupLine = 1;
    int nTitleUpLine = 2;
    int nTitleDnLine = 2;
    Color nClrShadow = 12632256;
    int nDataLine = 0;
    int hOldRes = 0;

    // --- flags ---
    bool lSummary = false;
    bool lTotal = false;
    bool lFinish = false;
    bool lStable = false;
    bool lGroup = false;
    bool lPrinter = false;
    bool lScreen = false;
    bool lFirstRow = true;
    bool lCreated = false;
    bool lBreak = false;
    bool lShadow = false;
    bool lGrid = false;
    bool lJoin = false;
    bool lSeparator = false;
    bool lAutoLand = false;
    bool lIsNarrow = false;
    bool lBoxOnTotal = false;
    bool lNoCancel = false;
    bool lPageTotal = true;
    bool lDblSpace = false;
    bool lEndPgDone = false;
    bool lTagPrint = false;
    // The report fits its page instead of asking when its columns are wider than the space
    // between the margins: it turns the page to landscape, then makes its fonts smaller (down
    // to 7 points), then wraps its left-aligned columns' texts over several lines, and asks only
    // when even that is not enough. Columns are as wide as their texts are drawn in their fonts
    // (TRColumn::aFitTexts adds texts they must hold); a text that cannot be wrapped and does
    // not fit its cell ends in "…".
    bool lFitPage = false;
    // The report reads its record source through once before it runs, over the records it will
    // print, so that every column of computed width (nSize 0) is as wide as the widest value it
    // prints, and its total, are drawn in its font, not as many pattern characters as the first
    // record's value has (TRColumn::aFitTexts). The source goes back to where it was; a report
    // that moves its records itself (bSkip) is not read. Off, the columns follow the first
    // record.
    bool lMeasureAll = false;

    Value Cargo;  // a non-zero number places the body's left edge there

    // --- carried totals, pages numbered per group, placed items, labels ---
    // The totals line at a page's end (labelled cPageTotal) and the line at the top of the next
    // page (cBroughtForward) carry group nCarryGroup's running totals (from 1), which start anew
    // with each of its groups, instead of the report's: a customer's balance carried from page to
    // page. A page on which that group has ended, or before it has counted a record, carries
    // nothing. 0: the report's running totals.
    int nCarryGroup = 0;
    // Printed at the top of every page that continues the totals of the one before, below the
    // column titles: the label at the first column and the running totals in their columns.
    // "": no such line.
    std::string cBroughtForward;
    // Group nPageGroup (from 1) numbers its pages from 1 in each of its groups: GroupPage() and
    // GroupPages(). 0: pages are numbered through the report.
    int nPageGroup = 0;
    // The report knows how many pages each of nPageGroup's groups takes before it prints them: it
    // first runs through its records drawing nothing (lCounting true meanwhile, so that callbacks
    // with effects elsewhere can wait), then goes back to the first record and prints. Only a
    // report whose source can go back (not one moved by bSkip) counts.
    bool lGroupPages = false;
    bool lCounting = false;
    // Room kept on a first page between the title lines and the column titles, device pixels,
    // for what is placed there (an invoice's addresses): on the report's first page, or, with
    // nPageGroup, on the first page of each of that group's groups.
    double nFirstPageRoom = 0;
    // Labels instead of lines: every record in a cell of its own (TRLabels).
    std::optional<TRLabels> oLabels;
    // Items drawn at places on the page (TRPlaced), in the order added: on every page, on the
    // first or last, with group bands or with every record.
    std::vector<std::shared_ptr<TRPlaced>> aPlaced;

    // --- pages per group, placed items ---
    // The current page's number in its group of nPageGroup (from 1); nPage without one.
    int GroupPage() const;
    // The number of pages of the current group of nPageGroup, when lGroupPages counted them;
    // unset otherwise (and while counting).
    std::optional<int> GroupPages() const;
    void AddPlaced(std::shared_ptr<TRPlaced> oItem);
    // The page is a first page: the report's, or with nPageGroup the first of a group.
    bool IsFirstPage() const;

    // --- columns and groups ---
    void AddColumn(std::shared_ptr<TRColumn> oColumn);
    void DelColumn(int n);
    std::shared_ptr<TRColumn> InsColumn(std::shared_ptr<TRColumn> oColumn, int n);
    void AddGroup(std::shared_ptr<TRGroup> oGroup);
    void DelGroup(int n);

    // --- the run ---
    void Stabilize();
    Value Skip(long n = 1);
    void Init();
    void End();  // ends the run and releases fonts, pens and brush; runs once

    // --- page, line and group flow ---
    void StartLine(std::optional<double> nHeight = std::nullopt, bool lSeparator = false);
    void EndLine(std::optional<double> nHeight = std::nullopt);
    void StartGroup(int g);
    void EndGroup(int g);
    void StartPage();
    void EndPage();
    bool NeedNewPage() const;
    void NewLine(std::optional<double> nHeight = std::nullopt);
    void BackLine(double nLines = 1);
    void ColTitle();
    void TotalLine(int nStyle = 0, int nPosition = 0);
    void PageTotal();

    // Fourteen callbacks, each stored only where the member is still unset.
    void Activate(std::function<bool()> bFor = {}, std::function<bool()> bWhile = {},
                  ReportCallback bInit = {}, ReportCallback bEnd = {},
                  ReportCallback bStartPage = {}, ReportCallback bEndPage = {},
                  GroupCallback bStartGroup = {}, GroupCallback bEndGroup = {},
                  ReportCallback bStartLine = {}, ReportCallback bEndLine = {},
                  ReportCallback bChange = {}, ReportCallback bPostEnd = {},
                  ReportCallback bPostPage = {}, GroupCallback bPostGroup = {});
    void Play();

    // --- drawing ---
    // nSide 1 left, 2 right, 4 top, 5 bottom; nUnit 1 inches, 2 centimetres.
    void Margin(double nValue = 0.2, int nSide = 1, int nUnit = 1);
    // nPad 1 left, 2 right, 3 centre in the column; 6 continue at the running position; 7
    // start at nX and continue from there. nX (not 0) replaces the column's x for code 1.
    void Say(int nColumn = 1, const Value& xText = Value(""), int nFont = 1, int nPad = 1,
             std::optional<double> nRow = std::nullopt, double nX = 0);
    void SayBitmap(double nRow, double nCol, const std::string& cBitmap, double nWidth = 1,
                   double nHeight = 1, int nUnit = 1);
    void Box(double nTop = 0.2, double nLeft = 0.2, double nBottom = 5, double nRight = 5,
             int nPen = 1, int nUnit = 1);
    void Line(double nTop = 0.2, double nLeft = 0.2, double nBottom = 5, double nRight = 5,
              int nPen = 1, int nUnit = 1);
    void Shadow(std::optional<double> nHeight = std::nullopt);
    void Grid(std::optional<double> nHeight = std::nullopt,
              std::optional<double> nRow = std::nullopt, char cChar = '\xB3');
    void Separator(int nPen = 1, std::optional<double> nRow = std::nullopt);

    // --- small operations ---
    void CellView();
    double PhyWidth(int nUnit = 1) const;
    double PhyHeight(int nUnit = 1) const;
    void SetTxtColor(std::optional<Color> nColor, int nFont = 1);
    void SetShdColor(Color nColor);
    void SetPenColor(std::optional<Color> nColor);

    // Font n of aFont (from 1); font 1 for a number outside the list.
    std::shared_ptr<TFont> FontAt(int n) const;
    Color TextColorOf(int n) const;
    // Pen n of aPen (from 1); the horizontal pen for a number outside the list.
    std::shared_ptr<TPen> PenAt(int n) const;
    double PenWidthOf(int n) const;
    // The output is the text file: rules and grids are characters, not lines.
    bool IsTextOutput() const;

  private:
    TReport() = default;
    void ReleaseDrawObjects();
    void RestoreResources();
    // Measures separator, line height, line sets, groups and columns, and the body's width.
    void MeasureLayout();
    // Width of the columns and the gaps between them.
    double ColumnsWidth() const;
    // Fits the columns into `avail` (lFitPage); false when the layout must stop (turned to
    // landscape, to be laid out again, or refused by the user).
    bool FitPage(double avail);
    // The report's fonts at `scale` times the caller's sizes.
    void ScaleFonts(double scale);
    // Height of data line l of the current record: its tallest cell (wrapped cells are taller).
    double DataLineHeight(int l);

    // The parts of the run the extensions add (report_bands.cpp).
    // Runs through the records drawing nothing, noting the pages of nPageGroup's groups.
    void CountGroupPages();
    // The record loop of Play, from the first page's start to the groups' last ends.
    void PlayRecords();
    // A record's data lines, totals counted; the height of its last line.
    double PrintRecordLines();
    void PrintLabel();
    // The carried totals: the group whose totals a page carries, or null for the report's;
    // whether a page end or start now carries any.
    TRGroup* CarryGroup() const;
    bool CarriesTotals() const;
    // The label and the running totals in their columns, at nRow.
    void SayTotals(const std::string& label);
    void BroughtForward();
    void DrawPlaced(int when, int group, double bandRow, double bandCol);
    void GroupStarted(int g);
    void GroupEnded(int g);

    std::vector<int> groupPages_;  // pages of each of nPageGroup's groups, in order, when counted
    int groupRun_ = 0;             // how many of nPageGroup's groups have started
    int groupEndPage_ = 0;         // the page the last of them ended on
    long label_ = 0;               // labels printed
    bool ended_ = false;
    bool resourcesSwitched_ = false;
    // What the document's structure is made of (report_structure_p.h), made on first use.
    std::unique_ptr<ReportStructure> structure_;
    friend ReportStructure& StructureOf(TReport& report);
    std::vector<std::shared_ptr<TFont>> callerFonts_;  // the fonts as the caller gave them
    double fontScale_ = 1;
    bool separatorFromPattern_ = false;
};

}  // namespace tp
