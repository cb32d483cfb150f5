#pragma once
// Internal to the toolkit: not part of its API.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/report.h"
#include "sources/record_source.h"

// A banded report of a whole record source, declared from a short description: which fields
// become columns (with a picture and whether they total), which fields group the records, and
// the title, header and footer lines. The command-line tool and the benchmarks print record
// sources this way.
namespace tp {

// What a column of the table holds: texts print as they are, left-aligned; numbers right-aligned,
// and only numbers total.
enum class ColumnKind { Text, Number };

struct ColumnChoice {
    std::string field;
    std::optional<ColumnKind> kind;      // unset: from the field's type and values
    std::optional<std::string> picture;  // unset: values print as they are
    std::optional<bool> total;           // unset: a number column totals unless its kind is given
};

// "field[:word]...,..." where a word is "text" or "number" (the column's kind), "total" (a
// number column that totals; with a kind given, only such a column totals) or "picture=PICTURE";
// a picture written alone ("Amount:999.99", "Code:@!") is still read as one when it is made of
// picture characters only. A comma or colon inside double quotes, or after a backslash, belongs to
// the word ("Amount:picture=\"999,999.99\""). Raises ErrorRecord naming the column and the word
// it does not know, such as "Units:nototal".
std::vector<ColumnChoice> ParseColumnList(const std::string& list);

// A picture wide enough for numbers up to `maxMagnitude` with `decimals` decimals, and a place
// for the minus sign when `negative`: "9999.99".
std::string NumberPicture(double maxMagnitude, int decimals, bool negative);

// The decimals a number prints with: its fixed count, else those of its shortest text.
int DecimalsOf(const Value& v);

// A long text on one line: CR LF, LF and CR become one blank each.
std::string OneLine(const std::string& text);

// Whether a field's name says that its numbers name records rather than count anything, so that
// adding them up means nothing: a word of it is id, code, key, port, year, quarter, month,
// week, day, hour, zip, postcode, phone, fax, version, serial, isbn, sku, uid, latitude,
// longitude or the like, its last word is no, nr, num or number ("Invoice No", but "Number of
// items" counts), or it holds "#". Words are told apart by what stands between them and by a
// capital after a small letter ("customerId", "CUSTOMER_ID", "Zip Code"), in any letter case; a
// plural counts ("Years", "Days open" are totalled).
bool IdentifyingName(const std::string& name);

// Which number columns total where the column list does not say.
enum class TotalsRule {
    ByName,  // those whose name does not identify (IdentifyingName)
    All,
    None,
    Listed,  // the fields of TableReportOptions::totalled
};

struct TableReportOptions {
    std::vector<ColumnChoice> columns;  // none: every field in order
    std::vector<std::string> groups;    // outermost first
    // Line texts may name the page, the page count, the date, the time and the file
    // (ExpandPlaceholders: "{page}", "{pages}", "{date}", "{time}", "{file}", "%p", "%P").
    std::string title;
    std::string header;
    std::optional<std::string> footer;  // unset: "Page {page} of {pages}"; "" for none
    std::string file;                   // what "{file}" names
    bool autoLandscape = false;
    bool cells = false;
    std::string document = "report";  // the printer job's name
    // Which number columns total; a column list's "total" word cannot go with a rule other than
    // ByName (TableReport refuses it), as both would say it.
    TotalsRule totals = TotalsRule::ByName;
    std::vector<std::string> totalled;  // TotalsRule::Listed: these fields, each a number column
    // Dates print as written in ISO 8601 (2038-01-19), as SQLite keeps them; false: in the
    // current date format (SetDateFormat). An empty date prints as nothing.
    bool isoDates = true;
    // Sees every text the table will print from the records (values as printed, and the values
    // of the group fields) and the field names, with the field's name and the record's number
    // (0 for a field name), while the source is read through to size the columns.
    std::function<void(const std::string& text, const std::string& field, long record)> seeText;
};

// Longest text a column is made wide for; longer texts are cut at the column's edge.
inline constexpr int kTableTextWidth = 48;

// Declares the report of `source` on `device` (null: the text file `textFile`, or the default
// printer when that is empty too). The source is read through once to size the columns and
// numbers, then put back on its first record. Raises ErrorRecord for a field that does not exist.
std::shared_ptr<TReport> TableReport(RecordSource& source, const TableReportOptions& options,
                                     std::shared_ptr<ReportDevice> device,
                                     const std::string& textFile = {});

// The parts of the table that measure a record source's values and lay its columns out, for the
// report definitions, whose columns are laid out as the table's where they do not say otherwise.
namespace table {

// How many of a column's longest texts are kept for its width.
inline constexpr size_t kWidestKept = 8;

// What the records tell about a column's values.
struct Measure {
    bool numbers = false;  // some non-empty value is a number
    bool others = false;   // some non-empty value is not
    bool negative = false;
    double maxMagnitude = 0;
    double absSum = 0;  // bounds every total, of a page or of a group
    int decimals = 0;
    size_t textWidth = 0;  // longest formatted text, in characters
    // The longest formatted texts: a column of a printed table is as wide as the widest of them
    // is drawn (in a proportional font the longest text is nearly always among the widest).
    std::vector<std::string> longest;

    // A value of the column, as the source gives it (on one line).
    void Take(const Value& v);
    // A value's text as the column prints it.
    void Longest(std::string text);
};

// A value on one line (a long text's line breaks become blanks), as the table prints it.
Value OnOneLine(Value v);
// A value as a column of `kind` prints it: a number column's numbers print with the column's
// decimals, so that their points stand one under the other (unless the source fixed them); a
// text that is a decimal number is read as one in a number column. A text column prints a
// number's text.
Value ColumnValueOf(Value v, ColumnKind kind, int decimals);
// Field `pos` of the current record as its column prints it.
Value ColumnValue(RecordSource& source, int pos, ColumnKind kind, int decimals);

// How one column prints: its picture, whether and how it totals, its width in characters and the
// texts it must be wide enough for.
struct ColumnLayout {
    bool number = false;
    bool total = false;
    std::string picture;
    std::string totalPicture;
    double size = 0;
    std::vector<std::string> fitTexts;
};
// `totalLabel`: the column is the first one of a grouped report, where the groups' "Total..."
// stands.
ColumnLayout LayOutColumn(const ColumnChoice& choice, const Measure& m, ColumnKind kind,
                          const std::string& title, bool totalLabel);

// What the columns tell the totals lines.
struct ColumnTotals {
    bool anyTotal = false;
    double firstWidth = 0;  // characters
    bool firstTotals = false;
};
// The totals line is labelled only where the label fits the first column.
void LabelTotals(TReport& report, const ColumnTotals& totals);

}  // namespace table

}  // namespace tp
