#pragma once
// Internal to the toolkit: not part of its API.

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Where a plain text goes on its sheets: the logical pages a sheet holds (one, or two or four
// made smaller), the font size, the columns of a page and their rows, the header and footer,
// and the order rows fill them in. Sizes and positions are points (1/72 inch) from the paper's
// top-left corner: a logical page's own, or the sheet's for what is drawn on the sheet itself.
namespace tp::plaintext {

inline constexpr double kDefaultFontSize = 10;
// A page's margins, at least: what the printer cannot print on may be more.
inline constexpr double kMargin = 72 * 10 / 25.4;  // 10 mm
// Several columns of a page, without a size asked for, get the size that fits this many
// characters in each (at most the default size).
inline constexpr int kColumnCharacters = 80;
// Between two columns of a page, in cells; the frame stands in its middle.
inline constexpr int kGutterCells = 3;

// A sheet as the device prints it.
struct Sheet {
    double width = 0;  // the paper, as oriented
    double height = 0;
    // What the printer cannot print on, from each edge.
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A face's figures in em: the advance of one cell (the face's character width) and a line's
// height (ascent and descent).
struct FaceFigures {
    double advance = 0.6;
    double lineHeight = 1.133;
};

struct LayoutRequest {
    int columns = 1;
    int nUp = 1;  // 1, 2 or 4 logical pages a sheet
    bool header = true;
    bool footer = false;
    double fontSize = 0;   // points; 0: the default, or what charsPerLine or columns ask
    int charsPerLine = 0;  // the size that fits so many characters in a column's row
    int numberCells = 0;   // cells a row gives its line number (and the blank after it)
};

// Where a logical page stands on its sheet: its top-left corner, and its scale.
struct Slot {
    double x = 0;
    double y = 0;
    double scale = 1;
};

struct PageLayout {
    // The logical page and where each of a sheet's stands, in reading order.
    double pageWidth = 0;
    double pageHeight = 0;
    std::vector<Slot> pageSlots;
    // Lines the sheet itself shows between its logical pages: {x1, y1, x2, y2}.
    std::vector<std::array<double, 4>> sheetLines;
    // The body's font size on the logical page; `fitted` when chosen to fit a number of
    // characters, so the font made from it must not be larger.
    double fontSize = kDefaultFontSize;
    bool fitted = false;
    double margin = kMargin;  // on every side of the logical page

    // --- from Frame, once the font is measured ---
    double cellWidth = 0;
    double lineHeight = 0;
    int cells = 0;  // of a row, line number included
    int rows = 0;   // of a column
    std::vector<double> columnLeft;
    double columnWidth = 0;
    std::vector<double> frameLines;  // x of the frame between two columns
    double textLeft = 0, textRight = 0, textTop = 0;
    double headerTop = 0;   // the header's text row
    double headerRule = 0;  // y of the rule under the header
    double footerTop = 0;   // the footer's text row
    double footerRule = 0;  // y of the rule above the footer
};

// The logical pages of the sheet, their margins and the font size.
PageLayout Arrange(const Sheet& sheet, const LayoutRequest& request, const FaceFigures& face);

// Columns, rows and furniture, from the font as made: a cell's width and a line's height in
// points of the logical page.
void Frame(PageLayout& layout, const LayoutRequest& request, double cellWidth, double lineHeight);

// Where each row of a text goes: down the rows of a column, then the next column, then the next
// page. Pages count from 1 within the text.
class RowFlow {
  public:
    RowFlow(int rowsPerColumn, int columns);

    struct Place {
        int page = 0;
        int column = 0;
        int row = 0;
        bool newPage = false;  // the first row of its page
    };
    Place Next();
    // A form feed: the next row begins a new page, unless this page holds nothing yet.
    void FormFeed();
    // Pages begun: 0 while no row has been placed.
    int Pages() const { return page_; }

  private:
    int rows_;
    int columns_;
    int page_ = 0;
    int column_ = 0;
    int row_ = 0;
    bool breakPending_ = false;
};

// A header or footer as given: "left|centre|right", each part optional ("|{file}|" is the file
// name in the middle); a text without "|" stands on the left.
std::array<std::string, 3> FurnitureParts(std::string_view text);

}  // namespace tp::plaintext
