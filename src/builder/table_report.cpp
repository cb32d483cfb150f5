#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "builder/report_builder.h"
#include "builder/table_report_p.h"
#include "core/numtext.h"
#include "core/text.h"
#include "data/picture.h"
#include "errors/error_record.h"
#include "report/rcolumn.h"
#include "report_devices/page_placeholders.h"

namespace tp {

namespace {

constexpr int kMaxDecimals = 6;
constexpr double kGroupFooterWidth = 9;  // "Total..." and a blank

[[noreturn]] void Fail(const std::string& description, const std::string& operation) {
    throw ErrorRecord("REPORT", 2, description, operation);
}

// "-12", "012", "3.50": an optional sign, digits, and a point with digits after it.
bool IsDecimalText(const std::string& text) {
    size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    const size_t digits = text.find_first_not_of("0123456789", i);
    if (digits == i) return false;
    if (digits == std::string::npos) return true;
    if (text[digits] != '.' || digits + 1 == text.size()) return false;
    return text.find_first_not_of("0123456789", digits + 1) == std::string::npos;
}

// A picture written without "picture=": function letters after "@", or template characters only.
bool IsPictureWord(const std::string& word) {
    if (word.starts_with('@')) return true;
    return word.find_first_not_of("9#.,$*X!") == std::string::npos;
}

Value FieldOnOneLine(RecordSource& source, int pos) {
    return table::OnOneLine(source.Field(pos));
}

// "2038-01-19".
std::string IsoDateText(const Date& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.nYear, d.nMonth, d.nDay);
    return text;
}

// A date as the table prints it: as written in ISO 8601, or in the current date format; an empty
// date (a NULL) prints as nothing.
Value DateValue(const Date& d, bool isoDates) {
    if (d.IsEmpty()) return Value();
    return Value(isoDates ? IsoDateText(d) : DateText(d));
}

// A field as the table's column prints it: a date as the options say, any other value as a
// column of its kind prints it.
Value TableValue(RecordSource& source, int pos, ColumnKind kind, int decimals, bool isoDates) {
    Value v = FieldOnOneLine(source, pos);
    if (v.IsDate()) return DateValue(v.AsDate(), isoDates);
    return table::ColumnValueOf(std::move(v), kind, decimals);
}

// A group field's value as its header prints it.
std::string GroupText(RecordSource& source, int pos, bool isoDates) {
    const Value v = FieldOnOneLine(source, pos);
    return ToText(v.IsDate() ? DateValue(v.AsDate(), isoDates) : v);
}

std::string FieldList(RecordSource& source) {
    std::string names;
    for (int i = 1; i <= source.FieldCount(); ++i)
        names += (i > 1 ? ", " : "") + source.FieldName(i);
    return names;
}

int FieldOf(RecordSource& source, const std::string& name, const char* what) {
    const int pos = source.FieldPos(name);
    if (pos == 0) {
        Fail("No field \"" + name + "\" in the record source (fields: " + FieldList(source) + ")",
             what);
    }
    return pos;
}

// The columns asked for; when none are, every field in order.
std::vector<ColumnChoice> ChosenColumns(RecordSource& source, const TableReportOptions& options) {
    std::vector<ColumnChoice> choices = options.columns;
    if (!choices.empty()) return choices;
    for (int i = 1; i <= source.FieldCount(); ++i) {
        ColumnChoice choice;
        choice.field = source.FieldName(i);
        choices.push_back(std::move(choice));
    }
    return choices;
}

std::vector<int> ColumnFields(RecordSource& source, const std::vector<ColumnChoice>& choices) {
    std::vector<int> fields;
    for (const auto& choice : choices) fields.push_back(FieldOf(source, choice.field, "--columns"));
    return fields;
}

std::vector<int> GroupFields(RecordSource& source, const std::vector<std::string>& groups) {
    std::vector<int> fields;
    for (const auto& name : groups) fields.push_back(FieldOf(source, name, "--group"));
    return fields;
}

// One pass over the records tells each column's kind, decimals and width.
std::vector<table::Measure> MeasureValues(RecordSource& source, const std::vector<int>& fields) {
    std::vector<table::Measure> measures(fields.size());
    source.GoTop();
    while (!source.Eof()) {
        for (size_t k = 0; k < fields.size(); ++k) {
            measures[k].Take(FieldOnOneLine(source, fields[k]));
        }
        source.Skip(1);
    }
    return measures;
}

// Each column's kind: the one asked for, else number when the field is declared numeric or (of
// unknown type) holds numbers only. Refuses a total asked for on a text column.
std::vector<ColumnKind> ColumnKinds(RecordSource& source, const std::vector<ColumnChoice>& choices,
                                    const std::vector<int>& fields,
                                    const std::vector<table::Measure>& measures) {
    std::vector<ColumnKind> kinds;
    for (size_t k = 0; k < choices.size(); ++k) {
        const FieldType type = source.GetFieldType(fields[k]);
        const table::Measure& m = measures[k];
        const bool numbers =
            type == FieldType::Number || (type == FieldType::Unknown && m.numbers && !m.others);
        kinds.push_back(choices[k].kind.value_or(numbers ? ColumnKind::Number : ColumnKind::Text));
        if (kinds[k] == ColumnKind::Text && choices[k].total == true)
            Fail("Column \"" + choices[k].field +
                     "\" holds texts: only number columns total (give it \":number\")",
                 "--columns");
    }
    return kinds;
}

// A second pass: the printed width of every value, now that the kinds are known; the options'
// seeText sees every text printed.
void MeasurePrintedTexts(RecordSource& source, const TableReportOptions& options,
                         const std::vector<ColumnChoice>& choices, const std::vector<int>& fields,
                         const std::vector<int>& groupFields, const std::vector<ColumnKind>& kinds,
                         std::vector<table::Measure>& measures) {
    const auto& see = options.seeText;
    std::vector<std::string> names, groupNames;
    if (see) {
        for (const int pos : fields) names.push_back(source.FieldName(pos));
        for (const int pos : groupFields) groupNames.push_back(source.FieldName(pos));
        for (const auto& name : names) see(name, name, 0);
        for (const auto& name : groupNames) see(name, name, 0);
    }
    long record = 0;
    source.GoTop();
    while (!source.Eof()) {
        ++record;
        for (size_t k = 0; k < choices.size(); ++k) {
            const Value v =
                TableValue(source, fields[k], kinds[k], measures[k].decimals, options.isoDates);
            std::string text = Transform(v, choices[k].picture.value_or(""));
            if (see) see(text, names[k], record);
            measures[k].Longest(std::move(text));
        }
        if (see) {
            for (size_t g = 0; g < groupFields.size(); ++g)
                see(GroupText(source, groupFields[g], options.isoDates), groupNames[g], record);
        }
        source.Skip(1);
    }
}

// The text file counts characters: its columns keep their widths in characters (text columns
// at most kTableTextWidth, longer texts wrapped). On paper columns are measured in the font.
bool CountsCharacters(const ReportDevice* device, const std::string& textFile) {
    return device ? device->IsTextFile() : !textFile.empty();
}

// Opens the report's declaration with its title, header and footer lines.
std::shared_ptr<TReport> BeginTableReport(RecordSource& source, const TableReportOptions& options,
                                          std::shared_ptr<ReportDevice> device,
                                          const std::string& textFile) {
    // The line sets learn the page they print on from the report, made below.
    auto made = std::make_shared<TReport*>(nullptr);
    const std::string file = options.file;
    auto lines = [made, file](const std::string& text) {
        if (text.empty()) return TextLines{};
        return TextLines{[made, file, text] {
            return ExpandPlaceholders(text, PageFactsNow(*made ? (*made)->nPage : 0, file));
        }};
    };
    const bool printer = !device && textFile.empty();
    // Without a footer of its own, every page tells its number and, where the device can fill it
    // in when the document ends, the number of pages.
    const bool pageCount = device ? device->CanDeferPageCount() : true;
    const std::string footer =
        options.footer.value_or(pageCount ? "Page {page} of {pages}" : "Page {page}");
    auto report =
        RptBegin(lines(options.title), lines(options.header), lines(footer), {}, {}, false, {}, {},
                 printer, false, textFile, std::move(device), options.document);
    *made = report.get();
    report->oSource = &source;
    return report;
}

// Declares the column of field `pos`; a text file's columns have their width in characters, a
// page's are measured in the font.
void DeclareColumn(RecordSource& source, int pos, ColumnKind kind, int decimals, bool isoDates,
                   const std::string& title, const table::ColumnLayout& layout, bool textOutput) {
    // A record's field is read and converted once, however often the report asks for it: for
    // the height of its line, for its cell and for its total.
    struct Read {
        long record = 0;
        Value value;
    };
    auto read = std::make_shared<Read>();
    auto column =
        RptAddColumn(TextLines{[title] { return title; }}, 0,
                     std::vector<DataCallback>{[&source, pos, kind, decimals, isoDates, read] {
                         const long record = source.RecNo();
                         if (record != read->record || record == 0) {
                             read->value = TableValue(source, pos, kind, decimals, isoDates);
                             read->record = record;
                         }
                         return read->value;
                     }},
                     textOutput ? layout.size : 0, std::vector<std::string>{layout.picture}, {},
                     layout.total, {}, layout.number ? "RIGHT" : "LEFT");
    column->cTotalPict = layout.totalPicture;
    column->aFitTexts = layout.fitTexts;
}

table::ColumnTotals DeclareColumns(RecordSource& source, const TableReportOptions& options,
                                   const std::vector<ColumnChoice>& choices,
                                   const std::vector<int>& fields,
                                   const std::vector<ColumnKind>& kinds,
                                   const std::vector<table::Measure>& measures,
                                   const std::vector<bool>& totalled, bool grouped,
                                   bool textOutput) {
    table::ColumnTotals totals;
    for (size_t k = 0; k < choices.size(); ++k) {
        const std::string title = source.FieldName(fields[k]);
        // The column totals as the options' rule decided, its "total" word included.
        ColumnChoice choice = choices[k];
        choice.total = totalled[k];
        const table::ColumnLayout layout =
            table::LayOutColumn(choice, measures[k], kinds[k], title, k == 0 && grouped);
        DeclareColumn(source, fields[k], kinds[k], measures[k].decimals, options.isoDates, title,
                      layout, textOutput);
        totals.anyTotal = totals.anyTotal || layout.total;
        if (k == 0) {
            totals.firstWidth = layout.size;
            totals.firstTotals = layout.total;
        }
    }
    return totals;
}

void DeclareGroups(RecordSource& source, const std::vector<int>& groupFields, bool anyTotal,
                   bool isoDates) {
    for (size_t g = 0; g < groupFields.size(); ++g) {
        const int pos = groupFields[g];
        const std::string name = source.FieldName(pos);
        // Without a column that totals, a group ends without a footer: an empty "Total..." line
        // tells nothing.
        TextCallback footer;
        if (!anyTotal) footer = [] { return std::string(); };
        RptAddGroup([&source, pos] { return source.Field(pos); },
                    [&source, pos, name, isoDates] {
                        return name + ": " + GroupText(source, pos, isoDates);
                    },
                    footer);
    }
}

// Whether each column totals when it is a number column: as its column-list word says, else as
// the options' rule. Refuses a rule beside a "total" word, and a listed field that is no number
// column of the table.
std::vector<bool> TotalledColumns(RecordSource& source, const TableReportOptions& options,
                                  const std::vector<ColumnChoice>& choices,
                                  const std::vector<int>& fields,
                                  const std::vector<ColumnKind>& kinds) {
    std::vector<bool> totalled;
    for (size_t k = 0; k < choices.size(); ++k) {
        if (options.totals != TotalsRule::ByName && choices[k].total == true)
            Fail("Column \"" + choices[k].field +
                     "\": its word \"total\" and --totals both say which columns total; give one",
                 "--totals");
        bool total = false;
        switch (options.totals) {
            case TotalsRule::ByName:
                total = choices[k].total.value_or(!IdentifyingName(source.FieldName(fields[k])));
                break;
            case TotalsRule::All:
                total = true;
                break;
            case TotalsRule::None:
                break;
            case TotalsRule::Listed:
                total = std::any_of(
                    options.totalled.begin(), options.totalled.end(),
                    [&](const std::string& name) { return source.FieldPos(name) == fields[k]; });
                break;
        }
        totalled.push_back(total);
    }
    if (options.totals != TotalsRule::Listed) return totalled;
    for (const std::string& name : options.totalled) {
        const int pos = FieldOf(source, name, "--totals");
        const auto at = std::find(fields.begin(), fields.end(), pos);
        if (at == fields.end())
            Fail("--totals names \"" + name + "\", which is not a column of the table", "--totals");
        if (kinds[static_cast<size_t>(at - fields.begin())] == ColumnKind::Text)
            Fail("Column \"" + name +
                     "\" holds texts: only number columns total (give it \":number\")",
                 "--totals");
    }
    return totalled;
}

}  // namespace

namespace table {

void Measure::Take(const Value& v) {
    if (v.IsNumber()) {
        numbers = true;
        negative = negative || v.AsNumber() < 0;
        maxMagnitude = std::max(maxMagnitude, std::fabs(v.AsNumber()));
        absSum += std::fabs(v.AsNumber());
        decimals = std::max(decimals, DecimalsOf(v));
    } else if (!IsEmpty(v)) {
        others = true;
    }
}

void Measure::Longest(std::string text) {
    const size_t chars = CharCount(text);
    textWidth = std::max(textWidth, chars);
    if (longest.size() == kWidestKept && CharCount(longest.back()) >= chars) return;
    if (std::find(longest.begin(), longest.end(), text) != longest.end()) return;
    auto at = std::find_if(longest.begin(), longest.end(),
                           [chars](const std::string& t) { return CharCount(t) < chars; });
    longest.insert(at, std::move(text));
    if (longest.size() > kWidestKept) longest.pop_back();
}

Value OnOneLine(Value v) {
    if (v.IsText() &&
        (v.AsText().find('\n') != std::string::npos || v.AsText().find('\r') != std::string::npos))
        return Value(OneLine(v.AsText()));
    if (v.IsLongText()) return Value(v.AsText());
    return v;
}

// A field as its column prints it. A number column's numbers print with the column's decimals,
// so that their points stand one under the other, unless the source fixed a number's decimals
// (a CSV file's "9.6" and "10" print as written); a text that is a decimal number is read as one
// where the column was declared a number column. A text column prints a number's text.
Value ColumnValueOf(Value v, ColumnKind kind, int decimals) {
    if (kind == ColumnKind::Text) return v.IsNumber() ? Value(ToText(v)) : v;
    if (v.IsText()) {
        const std::string text = Trim(v.AsText(), " ");
        if (text.empty()) return Value();
        if (!IsDecimalText(text)) return v;  // printed as it is, counted as nothing
        const size_t point = text.find('.');
        return Value::Number(ReadNumber(text), point == std::string::npos
                                                   ? -1
                                                   : static_cast<int>(text.size() - point - 1));
    }
    if (!v.IsNumber() || v.Decimals() >= 0) return v;
    return Value::Number(v.AsNumber(), decimals > 0 ? decimals : -1);
}

Value ColumnValue(RecordSource& source, int pos, ColumnKind kind, int decimals) {
    return ColumnValueOf(OnOneLine(source.Field(pos)), kind, decimals);
}

// `totalLabel`: the column is the first one of a grouped report, where the groups' "Total..."
// stands.
ColumnLayout LayOutColumn(const ColumnChoice& choice, const Measure& m, ColumnKind kind,
                          const std::string& title, bool totalLabel) {
    ColumnLayout layout;
    layout.number = kind == ColumnKind::Number;
    layout.picture = choice.picture.value_or("");
    layout.total = layout.number && choice.total.value_or(true);
    size_t width = m.textWidth;
    // Totals are printed with the column's decimals, in room for every sum.
    layout.totalPicture =
        choice.picture ? layout.picture
                       : NumberPicture(std::max(m.maxMagnitude, m.absSum), m.decimals, m.negative);
    if (layout.total)
        width = std::max(width, CharCount(Transform(Value(m.negative ? -m.absSum : m.absSum),
                                                    layout.totalPicture)));
    if (!layout.number && !choice.picture)
        width = std::min(width, static_cast<size_t>(kTableTextWidth));
    layout.size = static_cast<double>(std::max({width, CharCount(title), size_t{1}}));
    // The groups' "Total..." stands in the first column: it must not run into the sums.
    if (totalLabel) layout.size = std::max(layout.size, kGroupFooterWidth);
    layout.fitTexts = m.longest;
    if (layout.total)
        layout.fitTexts.push_back(
            Transform(Value(m.negative ? -m.absSum : m.absSum), layout.totalPicture));
    if (totalLabel) layout.fitTexts.emplace_back("Total...");
    return layout;
}

// The totals line is labelled only where the label fits the first column.
void LabelTotals(TReport& report, const ColumnTotals& totals) {
    if (!totals.anyTotal || totals.firstTotals) return;
    const double width = totals.firstWidth;
    if (width >= 10) report.cPageTotal = "Page total";
    report.cGrandTotal = width >= 11 ? "Grand total" : width >= 5 ? "Total" : "";
}

}  // namespace table

std::vector<ColumnChoice> ParseColumnList(const std::string& list) {
    // Each word with the byte of the list it begins at, for a message that points at it.
    struct Word {
        std::string text;
        size_t at = 0;
    };
    std::vector<std::vector<Word>> items(1, std::vector<Word>(1));
    bool quoted = false;
    size_t quoteAt = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '\\' && i + 1 < list.size()) {
            items.back().back().text += list[++i];
        } else if (c == '"') {
            quoted = !quoted;
            quoteAt = i;
        } else if (!quoted && c == ',') {
            items.emplace_back(1, Word{{}, i + 1});
        } else if (!quoted && c == ':') {
            items.back().push_back(Word{{}, i + 1});
        } else {
            items.back().back().text += c;
        }
    }
    // The list is one line without a name of its own: a mistake in it is pointed at by its
    // column, in characters, which the description says as "character" beside the report's
    // columns it names.
    auto failAt = [&list](size_t at, const std::string& description) {
        const long column = static_cast<long>(CharCount(std::string_view(list).substr(0, at))) + 1;
        throw RecordOf(Failure::Parse({}, 0, column,
                                      "At character " + std::to_string(column) +
                                          " of the column list: " + description),
                       "REPORT", 2, {}, "--columns");
    };
    auto start = [](const Word& word) {
        return word.at + std::min(word.text.find_first_not_of(" \t"), word.text.size());
    };
    if (quoted) failAt(quoteAt, "A double quote is not closed in the column list");
    std::vector<ColumnChoice> choices;
    for (const auto& parts : items) {
        ColumnChoice column;
        column.field = Trim(parts[0].text, " \t");
        if (column.field.empty())
            failAt(start(parts[0]), "A column of the column list names no field");
        auto refuse = [&](const Word& word, const std::string& why) {
            failAt(start(word), "Column \"" + column.field + "\": " + why);
        };
        for (size_t k = 1; k < parts.size(); ++k) {
            const std::string word = Trim(parts[k].text, " \t");
            if (word.empty()) continue;
            if (word == "text" || word == "number") {
                const ColumnKind kind = word == "text" ? ColumnKind::Text : ColumnKind::Number;
                if (column.kind && *column.kind != kind)
                    refuse(parts[k], "it is either text or number");
                column.kind = kind;
            } else if (word == "total") {
                column.total = true;
            } else if (word.starts_with("picture=")) {
                column.picture = parts[k].text.substr(parts[k].text.find('=') + 1);
            } else if (IsPictureWord(word)) {
                column.picture = parts[k].text;
            } else {
                refuse(parts[k], "unknown word \"" + word +
                                     "\" (known: text, number, total, picture=PICTURE)");
            }
            if (column.picture && column.picture->empty())
                refuse(parts[k], "\"picture=\" names no picture");
        }
        if (column.kind == ColumnKind::Text && column.total == true)
            refuse(parts[0], "a text column has no total; only number columns total");
        if (column.kind && !column.total) column.total = false;
        choices.push_back(std::move(column));
    }
    return choices;
}

std::string NumberPicture(double maxMagnitude, int decimals, bool negative) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // The digits with a decimal point, whatever the locale writes (a Turkish one writes a comma).
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(maxMagnitude),
                                       std::chars_format::fixed, decimals);
    const std::string digits(text, written.ptr);
    const size_t point = digits.find('.');
    size_t whole = point == std::string::npos ? digits.size() : point;
    if (std::fabs(maxMagnitude) >= 1e15) whole = 16;  // beyond a double's exact digits
    std::string picture(whole + (negative ? 1 : 0), '9');
    if (decimals > 0) picture += "." + std::string(static_cast<size_t>(decimals), '9');
    return picture;
}

int DecimalsOf(const Value& v) {
    if (!v.IsNumber()) return 0;
    if (v.Decimals() >= 0) return std::min(v.Decimals(), kMaxDecimals);
    // The digits a double holds exactly: 0.1 + 0.2 has one decimal, not the seventeen of its
    // shortest text 0.30000000000000004.
    char digits[64];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, v.AsNumber(), std::chars_format::general, 15);
    const std::string text(digits, written.ptr);
    const size_t point = text.find('.');
    if (point == std::string::npos || text.find_first_of("eE") != std::string::npos) return 0;
    return std::min(static_cast<int>(text.size() - point - 1), kMaxDecimals);
}

bool IdentifyingName(const std::string& name) {
    // Words whose numbers name something wherever they stand in the field's name.
    static const char* const kAnywhere[] = {
        "id",       "ids",   "code",      "key",  "port", "year",    "quarter",
        "month",    "week",  "day",       "hour", "zip",  "zipcode", "postcode",
        "postal",   "phone", "telephone", "tel",  "fax",  "version", "serial",
        "isbn",     "ean",   "sku",       "uid",  "gid",  "pid",     "uuid",
        "latitude", "lat",   "longitude", "lon",  "lng",
    };
    // Words that name only at the end: "Invoice No", but "No. of items" counts.
    static const char* const kAtTheEnd[] = {"no", "nr", "num", "number"};
    if (name.find('#') != std::string::npos) return true;
    auto small = [](char c) { return c >= 'a' && c <= 'z'; };
    auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::vector<std::string> words(1);
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!IsLetterOrDigit(c)) {
            if (!words.back().empty()) words.emplace_back();
            continue;
        }
        // A capital after a small letter or before one at the end of a run of capitals
        // ("IDNumber"), and a change between letters and digits, start a word.
        const char before = i > 0 ? name[i - 1] : ' ';
        const char after = i + 1 < name.size() ? name[i + 1] : ' ';
        const bool starts =
            !words.back().empty() &&
            ((capital(c) && small(before)) || (capital(c) && capital(before) && small(after)) ||
             IsDigit(c) != IsDigit(before));
        if (starts) words.emplace_back();
        words.back() += LowerChar(c);
    }
    if (words.back().empty()) words.pop_back();
    if (words.empty()) return false;
    for (const std::string& word : words)
        for (const char* known : kAnywhere)
            if (word == known) return true;
    for (const char* known : kAtTheEnd)
        if (words.back() == known) return true;
    return false;
}

std::string OneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (c == '\x8D' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;  // a soft line break joins the line
        } else if (c == '\r' || c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::shared_ptr<TReport> TableReport(RecordSource& source, const TableReportOptions& options,
                                     std::shared_ptr<ReportDevice> device,
                                     const std::string& textFile) {
    const std::vector<ColumnChoice> choices = ChosenColumns(source, options);
    const std::vector<int> fields = ColumnFields(source, choices);
    const std::vector<int> groupFields = GroupFields(source, options.groups);

    std::vector<table::Measure> measures = MeasureValues(source, fields);
    const std::vector<ColumnKind> kinds = ColumnKinds(source, choices, fields, measures);
    const std::vector<bool> totalled = TotalledColumns(source, options, choices, fields, kinds);
    MeasurePrintedTexts(source, options, choices, fields, groupFields, kinds, measures);
    source.GoTop();

    const bool textOutput = CountsCharacters(device.get(), textFile);
    auto report = BeginTableReport(source, options, std::move(device), textFile);
    const table::ColumnTotals totals =
        DeclareColumns(source, options, choices, fields, kinds, measures, totalled,
                       !groupFields.empty(), textOutput);
    DeclareGroups(source, groupFields, totals.anyTotal, options.isoDates);
    RptEnd();

    report->lFitPage = true;
    report->lAutoLand = options.autoLandscape;
    if (options.cells) report->CellView();
    table::LabelTotals(*report, totals);
    return report;
}

}  // namespace tp
