#pragma once
// The definition/ area: reports described in a file (TOML): the definition read and checked, its
// expressions (Lua, sandboxed), and the TReport built from it over a record source. It may use:
// builder. The map of all areas is docs/architecture.md.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "barcodes/barcode.h"
#include "core/export.h"
#include "errors/error_record.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/rplaced.h"
#include "sources/record_source.h"

// A report definition: the page, the fonts and pens, the data and its parameters, the columns,
// groups, lines and placed items of a banded report, or a sheet of labels, in the engine's own
// terms (docs/report-definitions.md describes every key). A definition builds a TReport; the
// engine prints it as it prints a report built by calls.
namespace tp::report {

// Where in the definition's file something was written: line and column from 1 (0: unknown).
struct TP_EXPORT Place {
    long line = 0;
    long column = 0;
};

// A text that may name placeholders and hold expressions between braces: "Invoice {Invoice},
// page {group.page} of {group.pages}". "{{" and "}}" are braces themselves.
struct TP_EXPORT Template {
    std::string text;
    Place at;
};

// An expression of the definition's expression language (Lua 5.4): "Qty * Price",
// "Amount < 0". Empty: none given.
struct TP_EXPORT Expression {
    std::string text;
    Place at;
    bool IsEmpty() const { return text.empty(); }
};

// A font of the report's list: font 1 is the report's font, font 3 the title's (the engine's
// rule), and a definition names fonts by their place or by their name.
struct TP_EXPORT FontSpec {
    std::string name;
    std::string face = "Arial";
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    std::optional<Color> color;
};

struct TP_EXPORT PenSpec {
    double width = 1;  // points
    int style = 0;     // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    Color color = 0;
};

// Lengths are centimetres, as TReport's drawing takes them.
struct TP_EXPORT PageSpec {
    std::string paper;              // "A4", "Letter", "210x297mm"; "" the printer's
    std::optional<bool> landscape;  // unset: the printer's orientation
    std::optional<double> left, right, top, bottom;
    std::optional<Color> shading;  // colour of shaded columns
};

struct TP_EXPORT ParameterSpec {
    enum class Type { Text, Number, Date, Flag };
    std::string name;
    Type type = Type::Text;
    std::optional<std::string> defaultValue;  // unset: the run must be given it
    Place at;
};

struct TP_EXPORT DataSpec {
    std::string kind = "csv";  // csv, sqlite, db, json
    std::string path;          // as written, relative to the definition's directory
    std::string file;          // the file it names, resolved
    std::string query;
    std::vector<std::string> bind;  // the parameters bound to the query's placeholders, in order
    std::string encoding;
    std::optional<char> delimiter;
    std::optional<std::vector<std::string>> sort;  // unset: by the groups' fields (files)
    std::string records;       // json: where the array of records stands ("data.orders")
    std::string unnest;        // json: the member whose objects become records ("lines")
    std::string passwordFile;  // db: the file whose first line is the password, resolved
    Expression filter;         // records printed where it is true
    Place at;
    Place pathAt;
};

// A condition and the style of the cells it is true for; the first that is true wins.
struct TP_EXPORT StyleSpec {
    Expression when;
    std::optional<int> font;
    std::optional<Color> color;
    std::optional<Color> shade;
};

struct TP_EXPORT ColumnSpec {
    std::string name;             // how expressions and totals name it: the field, if any
    std::string field;            // a field of the source, or
    Expression expression;        // a value computed, or
    std::vector<Template> lines;  // texts, one data line each
    std::vector<Template> title;  // unset: the field's name
    bool titleGiven = false;
    std::optional<double> chars;    // width in characters of the measuring pattern, or
    std::optional<double> widthCm;  // a length; neither: measured from the data
    std::optional<bool> numeric;    // type: a number or a text column; unset: from the data
    std::optional<std::string> picture;
    std::optional<std::string> align;  // "LEFT", "RIGHT", "CENTER"
    std::optional<int> font;
    std::optional<TotalKind> total;
    std::optional<std::string> totalPicture;
    Expression totalWhen;
    bool shade = false;
    bool grid = false;
    int pen = 1;
    std::vector<StyleSpec> styles;
    Place at;
    Place fieldAt;
};

struct TP_EXPORT GroupSpec {
    std::string name;                // how items and carried totals name it: the field, if any
    std::string field;               // a field of the source, or
    Expression expression;           // a value computed
    std::optional<Template> header;  // unset: "<field>: <value>", as the command line prints
    std::optional<Template> footer;  // unset: "Total..." where a column totals
    std::optional<int> font;
    bool newPage = false;
    bool restartPages = false;  // pages numbered from 1 in each group
    bool keep = false;          // the header kept with its first line
    double headerSpace = 0;     // centimetres of room for items placed with the header
    double footerSpace = 0;
    Place at;
    Place fieldAt;
};

struct TP_EXPORT ItemSpec {
    TRPlaced::Kind kind = TRPlaced::Kind::Text;
    TRPlaced::When on = TRPlaced::When::EveryPage;
    std::string group;    // for group-header and group-footer items
    int groupIndex = 0;   // from 1, resolved
    bool onPage = false;  // a band's item placed from the paper's corner
    double left = 0, top = 0, width = 0, height = 0;  // centimetres
    Template text;
    int font = 1;
    std::optional<Color> color;
    int align = 1;
    int pen = 1;
    std::optional<Color> fill;
    std::string image;      // as written
    std::string imageFile;  // resolved
    Symbology symbology = Symbology::Code128;
    Template data;
    bool showText = true;
    // A payment code's fields ("name", "iban", "amount", "creditor.town" ...), each a template.
    std::map<std::string, Template> payment;
    Expression when;
    Place at;
};

// A total of a value computed for every record, beside the columns' totals: "the net amount of
// the lines at the reduced VAT rate". Expressions read it as total.NAME; with a group it starts
// again with each of that group's groups.
struct TP_EXPORT TotalSpec {
    std::string name;
    Expression expression;
    Expression when;  // the records it counts; empty: every record
    TotalKind kind = TotalKind::Sum;
    std::string group;  // "" the report's
    int groupIndex = 0;
    Place at;
};

// Centimetres from the paper's top-left corner.
struct TP_EXPORT LabelSpec {
    int across = 1;
    int down = 1;
    double width = 0, height = 0;
    double left = 0, top = 0;
    double gapX = 0, gapY = 0;
    double padding = 0;
};

// The horizontal rules: 0 none, 1 single, 2 double; unset as the engine draws them (double
// around the column titles and above the page totals, single above a group's totals).
struct TP_EXPORT Rules {
    std::optional<int> aboveTitles, belowTitles, totals, groups;
    std::optional<bool> join;  // the rules of neighbouring columns meet across their gap
};

struct TP_EXPORT ReportSpec {
    std::string name;  // the document's name; "" the definition file's
    std::vector<Template> title, header;
    std::optional<std::vector<Template>> footer;  // unset: "Page {page} of {pages}"
    std::string titleAlign = "CENTER", headerAlign = "LEFT", footerAlign = "LEFT";
    bool summary = false;
    bool fitPage = true;
    bool cells = false;
    bool separator = false;
    bool doubleSpace = false;
    bool pageTotals = true;
    std::optional<std::string> pageTotal;   // label; unset: as the command line's table
    std::optional<std::string> grandTotal;  // label; unset: as the command line's table
    std::string broughtForward;             // label of the totals carried to the next page
    std::string carryGroup;                 // the group whose totals are carried; "" the report's
    std::string dateFormat;                 // of {date}; "" the toolkit's
    double firstPageSpace = 0;  // centimetres kept above the column titles of a first page
    Rules rules;
};

struct TP_EXPORT Definition {
    std::string path;       // the file as it was named
    std::string directory;  // where the files it names are looked for
    ReportSpec report;
    PageSpec page;
    std::vector<FontSpec> fonts;
    std::vector<PenSpec> pens;
    DataSpec data;
    std::vector<ParameterSpec> parameters;
    std::vector<ColumnSpec> columns;
    std::vector<GroupSpec> groups;
    std::vector<TotalSpec> totals;
    std::vector<ItemSpec> items;
    std::optional<LabelSpec> labels;
};

// A definition that cannot be used: what is wrong and where, as "invoice.toml:12:9: unknown key
// \"colour\" in [[columns]] (known: ...)". Its Cause is the failure with the file, line and
// column; what() is the failure's one-line message.
class TP_EXPORT DefinitionError : public ErrorRecord {
  public:
    explicit DefinitionError(Failure failure);
    const char* what() const noexcept override;

  private:
    std::string text_;
};

struct TP_EXPORT LoadOptions {
    // Files a definition names (data, images) must lie in its directory or below it: no "..",
    // no absolute path. An application that trusts its definitions may allow any path.
    bool allowAnyPath = false;
    // The data is given when the definition is run (the command line's --csv FILE): the path
    // the definition names for it is kept as written, unchecked, and is not read.
    bool dataGivenElsewhere = false;
};

// Reads and checks the definition in `path`: its TOML, every key (unknown keys are refused), the
// types and values, the expressions' syntax and the files it names. Raises DefinitionError.
TP_EXPORT Definition Load(const std::string& path, const LoadOptions& options = {});
// The same from a text; `path` names it in messages and its directory holds the files it names.
TP_EXPORT Definition Parse(std::string_view text, const std::string& path,
                           const LoadOptions& options = {});
// The definition as TOML, read back by Parse as the same definition: what `tagprint report
// --print-definition` writes.
TP_EXPORT std::string Write(const Definition& definition);

// The size of a paper the page may name ("A4", "letter", "210x297mm"), width and height in
// millimetres; unset for a name that is none.
TP_EXPORT std::optional<std::pair<double, double>> PaperMillimetres(std::string_view paper);

// Values for the definition's parameters, by name, as the user typed them ("region=North");
// they are checked against the parameter's type and bound, never pasted into a query.
using Parameters = std::map<std::string, std::string>;

// The record source the definition's [data] names, opened with the parameters (CSV files sorted
// as it says). Raises DefinitionError for a parameter that is missing, unknown or not of its
// type, and ErrorRecord when the source cannot be read.
TP_EXPORT std::unique_ptr<RecordSource> OpenSource(const Definition& definition,
                                                   const Parameters& parameters = {});

// Builds the report of `definition` over `source` on `device` (a printer's, a preview
// recording's or the text file's, as TReport::New takes it): columns, groups, lines, placed items
// and labels, their expressions compiled against the source's fields and tried on its first
// record. A field the source lacks or an expression that fails raises DefinitionError with its
// place in the file, before anything prints. The report keeps what its callbacks need; the
// source must outlive it. An application may add its own callbacks before Activate (the report's
// bStartRecord is the definition's: one set later should call it first).
TP_EXPORT std::shared_ptr<TReport> Build(const Definition& definition, RecordSource& source,
                                         std::shared_ptr<ReportDevice> device,
                                         const Parameters& parameters = {});

}  // namespace tp::report
