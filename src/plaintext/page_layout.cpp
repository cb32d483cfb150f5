#include <algorithm>
#include <cmath>

#include "plaintext/page_layout_p.h"

namespace tp::plaintext {

namespace {

// The header's band: its text row, then half a line with the rule in its middle.
constexpr double kFurnitureLines = 1.5;
constexpr double kRuleLines = 1.25;

}  // namespace

PageLayout Arrange(const Sheet& sheet, const LayoutRequest& request, const FaceFigures& face) {
    PageLayout layout;
    double slotWidth = sheet.width, slotHeight = sheet.height;
    const int nUp = request.nUp == 2 || request.nUp == 4 ? request.nUp : 1;
    if (nUp == 1) {
        layout.pageWidth = sheet.width;
        layout.pageHeight = sheet.height;
        layout.pageSlots.push_back({0, 0, 1});
    } else {
        // Two pages stand side by side on the sheet turned against them, along its long side;
        // four in two rows of two on a sheet turned as they are.
        const bool sideBySide = nUp == 4 || sheet.width >= sheet.height;
        const bool stacked = nUp == 4 || !sideBySide;
        if (sideBySide) slotWidth = sheet.width / 2;
        if (stacked) slotHeight = sheet.height / 2;
        layout.pageWidth = nUp == 2 ? sheet.height : sheet.width;
        layout.pageHeight = nUp == 2 ? sheet.width : sheet.height;
        const double scale = std::min(slotWidth / layout.pageWidth, slotHeight / layout.pageHeight);
        const double padX = (slotWidth - layout.pageWidth * scale) / 2;
        const double padY = (slotHeight - layout.pageHeight * scale) / 2;
        for (int i = 0; i < nUp; ++i) {
            const int column = sideBySide ? i % 2 : 0;
            const int row = sideBySide ? (stacked ? i / 2 : 0) : i;
            layout.pageSlots.push_back({column * slotWidth + padX, row * slotHeight + padY, scale});
        }
        if (sideBySide)
            layout.sheetLines.push_back(
                {sheet.width / 2, sheet.top, sheet.width / 2, sheet.height - sheet.bottom});
        if (stacked)
            layout.sheetLines.push_back(
                {sheet.left, sheet.height / 2, sheet.width - sheet.right, sheet.height / 2});
    }
    const double scale = layout.pageSlots.front().scale;
    // The margins hold what the printer cannot print on, however small the page is made.
    const double margin = std::max({kMargin, sheet.left / scale, sheet.top / scale,
                                    sheet.right / scale, sheet.bottom / scale});
    layout.margin = margin;
    layout.textLeft = margin;
    layout.textRight = layout.pageWidth - margin;
    layout.textTop = margin;

    const int columns = std::max(1, request.columns);
    const double width = layout.textRight - layout.textLeft;
    int fitCells = request.charsPerLine;
    if (request.fontSize <= 0 && fitCells <= 0 && columns > 1) fitCells = kColumnCharacters;
    if (request.fontSize > 0) {
        layout.fontSize = request.fontSize;
    } else if (fitCells > 0) {
        const double cellsAcross =
            columns * (fitCells + request.numberCells) + (columns - 1) * kGutterCells;
        const double fit = width / (cellsAcross * face.advance);
        layout.fontSize = request.charsPerLine > 0 ? fit : std::min(fit, kDefaultFontSize);
        layout.fitted = layout.fontSize == fit;
    }
    return layout;
}

void Frame(PageLayout& layout, const LayoutRequest& request, double cellWidth, double lineHeight) {
    layout.cellWidth = cellWidth;
    layout.lineHeight = lineHeight;
    const int columns = std::max(1, request.columns);
    const double top = layout.margin;
    const double bottom = layout.pageHeight - layout.margin;
    double textTop = top;
    double textBottom = bottom;
    if (request.header) {
        layout.headerTop = top;
        layout.headerRule = top + kRuleLines * lineHeight;
        textTop = top + kFurnitureLines * lineHeight;
    }
    if (request.footer) {
        layout.footerTop = bottom - lineHeight;
        layout.footerRule = bottom - kRuleLines * lineHeight;
        textBottom = bottom - kFurnitureLines * lineHeight;
    }
    layout.textTop = textTop;
    // A hair's breadth of tolerance: a size chosen to fit N cells gives N, not N - 1.
    constexpr double kTolerance = 1e-6;
    layout.rows =
        std::max(1, static_cast<int>(std::floor((textBottom - textTop) / lineHeight + kTolerance)));
    const double gutter = kGutterCells * cellWidth;
    const double width = layout.textRight - layout.textLeft;
    layout.columnWidth = (width - (columns - 1) * gutter) / columns;
    layout.cells =
        std::max(request.numberCells + 1,
                 static_cast<int>(std::floor(layout.columnWidth / cellWidth + kTolerance)));
    layout.columnLeft.clear();
    layout.frameLines.clear();
    for (int i = 0; i < columns; ++i) {
        layout.columnLeft.push_back(layout.textLeft + i * (layout.columnWidth + gutter));
        if (i + 1 < columns)
            layout.frameLines.push_back(layout.columnLeft.back() + layout.columnWidth + gutter / 2);
    }
}

RowFlow::RowFlow(int rowsPerColumn, int columns)
    : rows_(std::max(1, rowsPerColumn)), columns_(std::max(1, columns)) {}

RowFlow::Place RowFlow::Next() {
    Place place;
    if (page_ == 0 || breakPending_ || (row_ == rows_ && column_ == columns_ - 1)) {
        ++page_;
        column_ = 0;
        row_ = 0;
        breakPending_ = false;
        place.newPage = true;
    } else if (row_ == rows_) {
        ++column_;
        row_ = 0;
    }
    place.page = page_;
    place.column = column_;
    place.row = row_++;
    return place;
}

void RowFlow::FormFeed() {
    if (page_ > 0 && (row_ > 0 || column_ > 0)) breakPending_ = true;
}

std::array<std::string, 3> FurnitureParts(std::string_view text) {
    std::array<std::string, 3> parts;
    const auto first = text.find('|');
    if (first == std::string_view::npos) {
        parts[0] = std::string(text);
        return parts;
    }
    parts[0] = std::string(text.substr(0, first));
    const auto second = text.find('|', first + 1);
    if (second == std::string_view::npos) {
        parts[1] = std::string(text.substr(first + 1));
        return parts;
    }
    parts[1] = std::string(text.substr(first + 1, second - first - 1));
    parts[2] = std::string(text.substr(second + 1));
    return parts;
}

}  // namespace tp::plaintext
