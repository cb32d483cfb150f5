#pragma once
// Internal to the toolkit: not part of its API.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "draw/structure.h"

// The structure of a banded report's document, said to its device as the pages are drawn, for
// documents that keep it (an accessible PDF):
//
//   Document
//     H1                  the report title, on the first page (later pages: a running head)
//     Table               one for the whole report, however many pages it runs over
//       THead / TR / TH   the column titles, Scope Column
//       TBody
//         TR / TD         one row a record, one cell a column (all its data lines)
//         TR / TH         a group's header (one cell over every column, Scope Row), a group's
//                         footer (a cell a column: the caption, the group's totals; Scope Row),
//                         and the column titles repeated at the top of each later page, titled
//                         "Column titles (repeated)"
//       TFoot / TR / TH   the grand total
//
// The page header and footer lines, the page totals, the rules, grids, boxes and shading are
// page furniture. Whatever the report's callbacks draw is drawn with nothing said about it.
// Every PDF the report makes has an outline entry for each group it starts, nested as the groups
// are. A device that keeps no structure is told nothing but the outline.
namespace tp {

class TReport;

class ReportStructure {
  public:
    explicit ReportStructure(TReport& report) : report_(report) {}

    // What the drawing is until the scope ends, then what it was before; a row's scope ends
    // the row too.
    class Scope {
      public:
        Scope() = default;
        Scope(ReportStructure* owner, DrawnAs before, int closes, bool row)
            : owner_(owner), before_(before), closes_(closes), row_(row) {}
        Scope(Scope&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)),
              before_(other.before_),
              closes_(other.closes_),
              row_(other.row_) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;
        ~Scope();

      private:
        ReportStructure* owner_ = nullptr;
        DrawnAs before_;
        int closes_ = 0;    // an element finished with the scope
        bool row_ = false;  // a row ended with the scope
    };

    // Page furniture of `kind`; Nothing: what the report's callbacks draw, as they say.
    [[nodiscard]] Scope Furniture(Artifact kind);
    [[nodiscard]] Scope Nothing();
    // The report title: the heading on the first page, a running head on the others.
    [[nodiscard]] Scope Title();

    // Rows, each for the scope's life; their cells are Cell's. The column titles: the header
    // row on the first page, a repeated row of the body on the others. A record's row is
    // declared with its first cell, so that the column titles a page break puts before the
    // record come before it in the table too. A group's header is one cell over every column,
    // its footer a cell a column. The page total is page furniture, the grand total the
    // table's footer row.
    [[nodiscard]] Scope TitleRow();
    [[nodiscard]] Scope Record();
    [[nodiscard]] Scope GroupHeader();
    [[nodiscard]] Scope GroupFooter();
    [[nodiscard]] Scope PageTotal(bool grand);
    // Column k's cell of the innermost row (the header spanning every column is its only
    // cell); with no row, what the drawing is stays.
    [[nodiscard]] Scope Cell(std::size_t column);

    // An outline entry for group `level` (from 1) with `title`, at the row being printed.
    void Outline(int level, const std::string& title);
    // The report has ended: its table is finished.
    void End();

  private:
    enum class Row { Titles, RepeatedTitles, Record, GroupHeader, GroupFooter, GrandTotal };
    struct RowState {
        Row kind;
        int element = 0;  // 0 until declared
        std::vector<int> cells;
    };
    bool On();
    [[nodiscard]] Scope DrawAs(DrawnAs what, int closes = 0, bool row = false);
    void Restore(DrawnAs before, int closes, bool row);
    int Open(StructureType type, int parent, HeaderScope scope = HeaderScope::None,
             int columnSpan = 1, const std::string& title = {});
    int Table();
    int Body();
    [[nodiscard]] Scope OpenRow(Row kind);
    void Declare(RowState& row);

    TReport& report_;
    int on_ = -1;  // not asked yet
    DrawnAs now_;
    int table_ = 0, head_ = 0, body_ = 0, foot_ = 0;
    std::vector<RowState> rows_;  // innermost last
    int titledPages_ = 0;         // pages whose column titles were drawn
};

// The structure of `report`'s document.
ReportStructure& StructureOf(TReport& report);

}  // namespace tp
