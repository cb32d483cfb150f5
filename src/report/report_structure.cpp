#include "report/report.h"
#include "report/report_structure_p.h"
#include "report/rline.h"

namespace tp {

namespace {

constexpr const char* kRepeatedTitles = "Column titles (repeated)";

}  // namespace

ReportStructure::Scope::~Scope() {
    if (owner_) owner_->Restore(before_, closes_, row_);
}

bool ReportStructure::On() {
    // Asked once the report draws: by then its device knows the document it writes.
    if (on_ < 0) on_ = report_.oDevice && report_.oDevice->KeepsStructure() ? 1 : 0;
    return on_ == 1;
}

ReportStructure::Scope ReportStructure::DrawAs(DrawnAs what, int closes, bool row) {
    const DrawnAs before = now_;
    if (what != now_) {
        now_ = what;
        report_.oDevice->DrawAs(what);
    }
    return Scope(this, before, closes, row);
}

void ReportStructure::Restore(DrawnAs before, int closes, bool row) {
    if (row && !rows_.empty()) {
        if (rows_.back().element) report_.oDevice->CloseElement(rows_.back().element);
        rows_.pop_back();
    }
    if (closes) report_.oDevice->CloseElement(closes);
    if (before != now_) {
        now_ = before;
        report_.oDevice->DrawAs(before);
    }
}

int ReportStructure::Open(StructureType type, int parent, HeaderScope scope, int columnSpan,
                          const std::string& title) {
    ElementProperties properties;
    properties.type = type;
    properties.scope = scope;
    properties.columnSpan = columnSpan;
    properties.title = title;
    return report_.oDevice->OpenElement(properties, parent);
}

int ReportStructure::Table() {
    if (!table_) table_ = Open(StructureType::Table, 0);
    return table_;
}

int ReportStructure::Body() {
    if (!body_) {
        // The column titles of the first page are the table's header, and end with it.
        if (head_) report_.oDevice->CloseElement(head_);
        body_ = Open(StructureType::TBody, Table());
    }
    return body_;
}

ReportStructure::Scope ReportStructure::Furniture(Artifact kind) {
    if (!On()) return {};
    return DrawAs(DrawnAs::Furniture(kind));
}

ReportStructure::Scope ReportStructure::Nothing() {
    if (!On()) return {};
    return DrawAs(DrawnAs{});
}

ReportStructure::Scope ReportStructure::Title() {
    if (!On()) return {};
    if (report_.nPage != 1 || !report_.oTitle || report_.oTitle->IsEmpty())
        return Furniture(Artifact::Header);
    const int heading = Open(StructureType::H1, 0);
    return DrawAs(DrawnAs::Content(heading), heading);
}

ReportStructure::Scope ReportStructure::OpenRow(Row kind) {
    if (!On()) return {};
    rows_.push_back({kind, 0, {}});
    // A record waits for its first cell; the other rows are declared at once.
    if (kind != Row::Record) Declare(rows_.back());
    return DrawAs(now_, 0, true);
}

void ReportStructure::Declare(RowState& row) {
    const int columns = static_cast<int>(report_.aColumns.size());
    int parent = 0;
    std::string title;
    switch (row.kind) {
        case Row::Titles:
            head_ = Open(StructureType::THead, Table());
            parent = head_;
            break;
        case Row::RepeatedTitles:
            parent = Body();
            title = kRepeatedTitles;
            break;
        case Row::GrandTotal:
            if (body_) report_.oDevice->CloseElement(body_);
            if (!foot_) foot_ = Open(StructureType::TFoot, Table());
            parent = foot_;
            break;
        case Row::Record:
        case Row::GroupHeader:
        case Row::GroupFooter:
            parent = Body();
            break;
    }
    row.element = Open(StructureType::TR, parent, HeaderScope::None, 1, title);
    if (row.kind == Row::GroupHeader) {
        row.cells.push_back(Open(StructureType::TH, row.element, HeaderScope::Row, columns));
        return;
    }
    const bool titles = row.kind == Row::Titles || row.kind == Row::RepeatedTitles;
    const StructureType cell = row.kind == Row::Record ? StructureType::TD : StructureType::TH;
    const HeaderScope scope = row.kind == Row::Record ? HeaderScope::None
                              : titles                ? HeaderScope::Column
                                                      : HeaderScope::Row;
    for (int k = 0; k < columns; ++k) row.cells.push_back(Open(cell, row.element, scope));
}

ReportStructure::Scope ReportStructure::TitleRow() {
    if (!On()) return {};
    return OpenRow(++titledPages_ == 1 ? Row::Titles : Row::RepeatedTitles);
}

ReportStructure::Scope ReportStructure::Record() {
    return OpenRow(Row::Record);
}

ReportStructure::Scope ReportStructure::GroupHeader() {
    if (!On()) return {};
    Scope row = OpenRow(Row::GroupHeader);
    now_ = DrawnAs::Content(rows_.back().cells.front());
    report_.oDevice->DrawAs(now_);
    return row;
}

ReportStructure::Scope ReportStructure::GroupFooter() {
    if (!On()) return {};
    Scope row = OpenRow(Row::GroupFooter);
    // The caption stands in the first column's cell.
    if (!rows_.back().cells.empty()) {
        now_ = DrawnAs::Content(rows_.back().cells.front());
        report_.oDevice->DrawAs(now_);
    }
    return row;
}

ReportStructure::Scope ReportStructure::PageTotal(bool grand) {
    if (!On()) return {};
    if (!grand) return Furniture(Artifact::Footer);
    Scope row = OpenRow(Row::GrandTotal);
    if (!rows_.back().cells.empty()) {
        now_ = DrawnAs::Content(rows_.back().cells.front());
        report_.oDevice->DrawAs(now_);
    }
    return row;
}

ReportStructure::Scope ReportStructure::Cell(std::size_t column) {
    // Furniture drawn while a row is open (a page total at a page break inside a record) has
    // no cells.
    if (!On() || rows_.empty() || now_.furniture) return {};
    RowState& row = rows_.back();
    if (!row.element) Declare(row);
    if (row.cells.empty()) return {};
    const int cell = row.cells[std::min(column, row.cells.size() - 1)];
    return DrawAs(DrawnAs::Content(cell));
}

void ReportStructure::Outline(int level, const std::string& title) {
    report_.oDevice->Outline(level, title, report_.nRow);
}

void ReportStructure::End() {
    if (on_ != 1) return;
    rows_.clear();
    if (table_) report_.oDevice->CloseElement(table_);
    table_ = head_ = body_ = foot_ = 0;
}

}  // namespace tp
