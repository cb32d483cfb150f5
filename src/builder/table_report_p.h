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

}  // namespace tp
