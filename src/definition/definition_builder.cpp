// A definition made into a TReport: its source opened, its expressions compiled against the
// source's fields, its columns measured where it does not give their widths (as the command
// line's table measures them), and the engine's callbacks made of its texts and expressions.
#include <QFile>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "builder/report_builder.h"
#include "builder/table_report_p.h"
#include "core/numtext.h"
#include "core/text.h"
#include "data/picture.h"
#include "definition/definition.h"
#include "definition/expressions_p.h"
#include "definition/templates_p.h"
#include "report/rgroup.h"
#include "report_devices/page_placeholders.h"
#include "sources/database_url.h"
#include "sources/source_csv.h"
#include "sources/source_database.h"
#include "sources/source_json.h"
#include "sources/source_sqlite.h"

namespace tp::report {

namespace {

constexpr double kCmPerInch = 2.54;
// The text file's cells: ten characters and six lines an inch, as a printer's pica type.
constexpr double kTextCharsPerInch = 10;
constexpr double kTextLinesPerInch = 6;

[[noreturn]] void Refuse(const Definition& def, const Place& at, const std::string& problem) {
    throw DefinitionError(Failure::Parse(def.path, at.line, at.column, problem));
}

std::string FieldNames(RecordSource& source) {
    std::string names;
    for (int i = 1; i <= source.FieldCount(); ++i) {
        if (i > 12) {
            names += ", ...";
            break;
        }
        names += (i > 1 ? ", " : "") + source.FieldName(i);
    }
    return names.empty() ? "none" : names;
}

// ------------------------------------------------------------------------------------------------
// Parameters

// A parameter's value from the text given, by its type; unset when the text is none of it.
std::optional<Value> TypedValue(const ParameterSpec& p, const std::string& given) {
    const std::string text = Trim(given, " ");
    switch (p.type) {
        case ParameterSpec::Type::Text:
            return Value(given);
        case ParameterSpec::Type::Number: {
            size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
            const size_t point = text.find('.');
            const bool digits = i < text.size() &&
                                text.find_first_not_of("0123456789.", i) == std::string::npos &&
                                text.find('.', point + 1) == std::string::npos &&
                                text.find_first_of("0123456789") != std::string::npos;
            if (!digits) return std::nullopt;
            return Value(ReadNumber(text));
        }
        case ParameterSpec::Type::Date: {
            int y = 0, m = 0, d = 0;
            char rest = 0;
            if (text.size() != 10 ||
                std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3 || m < 1 ||
                m > 12 || d < 1 || d > 31)
                return std::nullopt;
            return Value(text);  // as a text: "2026-03-31" compares and binds as dates are written
        }
        case ParameterSpec::Type::Flag: {
            const std::string f = Lower(text);
            if (f == "true" || f == "yes" || f == "1") return Value(true);
            if (f == "false" || f == "no" || f == "0") return Value(false);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::map<std::string, Value> ParameterValues(const Definition& def, const Parameters& given) {
    std::map<std::string, Value> values;
    for (const auto& entry : given) {
        const std::string& name = entry.first;
        const auto p = std::find_if(def.parameters.begin(), def.parameters.end(),
                                    [&name](const ParameterSpec& s) { return s.name == name; });
        if (p == def.parameters.end()) {
            std::string names;
            for (const auto& s : def.parameters) names += (names.empty() ? "" : ", ") + s.name;
            Refuse(def, {},
                   "no parameter is named \"" + EscapeControls(name) +
                       "\" (parameters: " + (names.empty() ? "none" : names) + ")");
        }
    }
    static const char* const kTypeNames[] = {"text", "number", "date as YYYY-MM-DD",
                                             "flag (true or false)"};
    for (const ParameterSpec& p : def.parameters) {
        const auto it = given.find(p.name);
        if (it == given.end() && !p.defaultValue)
            Refuse(def, p.at,
                   "the parameter \"" + p.name + "\" has no default: give --param " + p.name +
                       "=VALUE");
        const std::string text = it != given.end() ? it->second : *p.defaultValue;
        const auto value = TypedValue(p, text);
        if (!value)
            Refuse(def, it != given.end() ? Place{} : p.at,
                   "the parameter \"" + p.name + "\" is a " + kTypeNames[static_cast<int>(p.type)] +
                       ", not \"" + EscapeControls(text) + "\"");
        values[p.name] = *value;
    }
    return values;
}

// ------------------------------------------------------------------------------------------------
// Sources: one place maps a kind to the function that opens it.

using SourceOpener = std::unique_ptr<RecordSource> (*)(const Definition&, const ValueList&);

// A file's records are put in the order the definition asks; refuses a field the file lacks.
template <class FileSource>
void SortRecords(const Definition& def, FileSource& source) {
    const DataSpec& d = def.data;
    std::vector<std::string> sort;
    if (d.sort) {
        sort = *d.sort;
        for (const auto& field : sort)
            if (source.FieldPos(field) == 0)
                Refuse(def, d.at,
                       "sort names \"" + field + "\", which is no field of " + d.path +
                           " (fields: " + FieldNames(source) + ")");
    } else {
        // A group prints whenever its field changes: as on the command line, the records of one
        // group are put together, keeping their order within it.
        for (const auto& g : def.groups)
            if (!g.field.empty()) sort.push_back(g.field);
    }
    if (!sort.empty()) source.SortBy(sort);
}

void RefuseMissingFile(const Definition& def, const char* what) {
    const DataSpec& d = def.data;
    if (d.file != "-" && !QFile::exists(QFile::decodeName(QByteArray::fromStdString(d.file))))
        Refuse(def, d.pathAt,
               std::string(what) + " \"" + d.path + "\" is not there (" + d.file + ")");
}

std::unique_ptr<RecordSource> OpenCsv(const Definition& def, const ValueList&) {
    const DataSpec& d = def.data;
    RefuseMissingFile(def, "the data file");
    CsvFormat format;
    format.encoding = d.encoding;
    format.delimiter = d.delimiter;
    auto source = std::make_unique<CsvSource>(d.file, std::string(), format);
    SortRecords(def, *source);
    return source;
}

std::unique_ptr<RecordSource> OpenJson(const Definition& def, const ValueList&) {
    const DataSpec& d = def.data;
    RefuseMissingFile(def, "the JSON file");
    JsonOptions options;
    options.records = d.records;
    options.unnest = d.unnest;
    auto source = std::make_unique<JsonSource>(d.file, options);
    SortRecords(def, *source);
    return source;
}

std::unique_ptr<RecordSource> OpenSqlite(const Definition& def, const ValueList& bound) {
    const DataSpec& d = def.data;
    if (!QFile::exists(QFile::decodeName(QByteArray::fromStdString(d.file))))
        Refuse(def, d.pathAt, "the database \"" + d.path + "\" is not there (" + d.file + ")");
    return std::make_unique<SqliteSource>(d.file, d.query, bound);
}

// A query on a database server. The URL carries no password (a definition is shared and read):
// it comes from the client library's own places or the password file.
std::unique_ptr<RecordSource> OpenDb(const Definition& def, const ValueList& bound) {
    const DataSpec& d = def.data;
    std::string problem;
    if (!ParseDatabaseUrl(d.path, problem)) Refuse(def, d.pathAt, "the url: " + problem);
    DatabaseOptions options;
    options.passwordFile = d.passwordFile;
    return OpenDatabaseSource(d.path, d.query, bound, std::move(options));
}

struct SourceKind {
    std::string_view kind;
    SourceOpener open;
};
constexpr SourceKind kSourceKinds[] = {
    {"csv", OpenCsv}, {"sqlite", OpenSqlite}, {"db", OpenDb}, {"json", OpenJson}};

// ------------------------------------------------------------------------------------------------
// What the report's callbacks share.

struct BuildState final : ExpressionScope {
    Definition def;
    RecordSource* source = nullptr;
    TReport* report = nullptr;
    ExpressionEngine engine;
    std::map<std::string, Value> params;
    std::vector<std::string> columnNames;  // per report column
    std::string file;                      // what {file} names
    bool textFile = false;

    int groupContext = 0;        // the group whose values an expression reads (from 1; 0 innermost)
    bool footerContext = false;  // the group has ended: fields are its last record's
    bool keepLast = false;       // some footer reads fields
    // The definition's own totals ([[totals]]), counted as every record starts.
    struct NamedTotal {
        std::string name;
        int expression = -1;
        int when = -1;
        TotalKind kind = TotalKind::Sum;
        int group = 0;
        Tally tally;
    };
    std::vector<NamedTotal> totals;
    std::vector<Value> last;  // the last record printed
    long records = 0;

    TRGroup* ContextGroup() const {
        if (!report || report->aGroups.empty()) return nullptr;
        const int g = groupContext > 0 ? groupContext : static_cast<int>(report->aGroups.size());
        return g <= static_cast<int>(report->aGroups.size()) ? report->aGroups[g - 1].get()
                                                             : nullptr;
    }
    int ColumnIndex(const std::string& name) const {
        for (size_t k = 0; k < columnNames.size(); ++k)
            if (columnNames[k] == name) return static_cast<int>(k);
        return -1;
    }

    // --- ExpressionScope ---
    Value Field(int pos) override {
        if (footerContext && keepLast && pos >= 1 && pos <= static_cast<int>(last.size()))
            return last[static_cast<size_t>(pos - 1)];
        return source->Field(pos);
    }
    int FieldPos(const std::string& name) override { return source->FieldPos(name); }
    const NamedTotal* NamedOf(const std::string& name) const {
        for (const NamedTotal& t : totals)
            if (t.name == name) return &t;
        return nullptr;
    }
    Value Total(const std::string& column) override {
        if (const NamedTotal* t = NamedOf(column)) return Value(t->tally.Of(t->kind));
        const int k = ColumnIndex(column);
        if (!report || k < 0 || k >= static_cast<int>(report->aColumns.size())) return Value();
        return Value(report->aColumns[static_cast<size_t>(k)]->TotalValue());
    }
    Value GroupTotal(const std::string& column) override {
        if (const NamedTotal* t = NamedOf(column)) return Value(t->tally.Of(t->kind));
        const int k = ColumnIndex(column);
        TRGroup* g = ContextGroup();
        if (!g || k < 0) return Value();
        return Value(g->TotalOf(static_cast<size_t>(k)));
    }
    // A record starts printing: the definition's totals take it (those of a group start again
    // with the group's first record).
    void CountRecord() {
        for (NamedTotal& t : totals) {
            if (t.group > 0 && t.group <= static_cast<int>(report->aGroups.size()) &&
                report->aGroups[static_cast<size_t>(t.group - 1)]->nCounter == 1)
                t.tally.Reset();
            if (t.when >= 0 && !engine.IsTrue(t.when)) continue;
            t.tally.Add(engine.Evaluate(t.expression));
        }
    }
    Value GroupValue() override {
        TRGroup* g = ContextGroup();
        return g ? Value(g->cValue) : Value();
    }
    Value GroupPage() override { return report ? Value(report->GroupPage()) : Value(); }
    Value GroupPages() override {
        if (!report) return Value();
        const auto pages = report->GroupPages();
        return pages ? Value(*pages) : Value();
    }
    Value GroupCount() override {
        TRGroup* g = ContextGroup();
        return g ? Value(g->nCounter) : Value();
    }
    Value Page() override { return report ? Value(report->nPage) : Value(); }
    Value RecordNumber() override { return Value(records); }
    Value Parameter(const std::string& name) override {
        const auto it = params.find(name);
        return it == params.end() ? Value() : it->second;
    }

    // The template's text now, its expressions read in group `group`'s context.
    std::string Render(const CompiledTemplate& t, int group = 0, bool footer = false) {
        std::string out;
        const int savedGroup = groupContext;
        const bool savedFooter = footerContext;
        groupContext = group;
        footerContext = footer;
        for (const TemplatePart& part : t.parts) {
            switch (part.kind) {
                case TemplatePart::Kind::Literal:
                    out += part.text;
                    break;
                case TemplatePart::Kind::Page:
                    out += std::to_string(report ? report->nPage : 0);
                    break;
                case TemplatePart::Kind::Pages:
                    out += kPagesPlaceholder;
                    break;
                case TemplatePart::Kind::Date:
                case TemplatePart::Kind::Time: {
                    const PageFacts facts = PageFactsNow(0, file);
                    if (part.kind == TemplatePart::Kind::Time) {
                        char hm[8];
                        std::snprintf(hm, sizeof hm, "%02d:%02d", facts.hour, facts.minute);
                        out += hm;
                    } else if (def.report.dateFormat.empty()) {
                        out += DateText(facts.date);
                    } else {
                        out += FormatDateText(facts.date.nYear, facts.date.nMonth, facts.date.nDay,
                                              def.report.dateFormat);
                    }
                    break;
                }
                case TemplatePart::Kind::File:
                    out += file;
                    break;
                case TemplatePart::Kind::GroupPage:
                    out += std::to_string(report ? report->GroupPage() : 0);
                    break;
                case TemplatePart::Kind::GroupPages: {
                    const auto pages = report ? report->GroupPages() : std::nullopt;
                    out += pages ? std::to_string(*pages) : std::string("?");
                    break;
                }
                case TemplatePart::Kind::GroupValue: {
                    TRGroup* g = ContextGroup();
                    if (g) out += g->cValue;
                    break;
                }
                case TemplatePart::Kind::Expression:
                    out += ExpressionText(engine.Evaluate(part.expression));
                    break;
            }
        }
        groupContext = savedGroup;
        footerContext = savedFooter;
        return out;
    }
    bool Test(int expression, int group = 0, bool footer = false) {
        const int savedGroup = groupContext;
        const bool savedFooter = footerContext;
        groupContext = group;
        footerContext = footer;
        const bool result = engine.IsTrue(expression);
        groupContext = savedGroup;
        footerContext = savedFooter;
        return result;
    }
};

// ------------------------------------------------------------------------------------------------

// How the builder lays a column out, beside what the definition gives.
struct ColumnPlan {
    int field = 0;        // the field's position, for field columns
    int expression = -1;  // compiled, for expression columns
    std::vector<CompiledTemplate> lines;
    std::vector<std::string> titles;  // literal titles, or
    std::vector<CompiledTemplate> titleTemplates;
    bool measure = false;
    ColumnKind kind = ColumnKind::Text;
    table::Measure measured;
    std::vector<int> styles;  // compiled conditions
    int totalWhen = -1;
};

// The engine's alignment words from a definition's.
std::string AlignWord(const std::optional<std::string>& align, bool number) {
    return align.value_or(number ? "RIGHT" : "LEFT");
}

class Builder {
  public:
    Builder(const Definition& def, RecordSource& source, std::shared_ptr<ReportDevice> device,
            const Parameters& parameters)
        : device_(std::move(device)), state_(std::make_shared<BuildState>()) {
        state_->def = def;
        state_->source = &source;
        state_->params = ParameterValues(def, parameters);
        state_->textFile = device_ && device_->IsTextFile();
        state_->file = def.data.path == "-" ? "stdin" : BaseName(def.data.path);
        for (int i = 1; i <= source.FieldCount(); ++i) names_.fields.push_back(source.FieldName(i));
        for (const auto& p : def.parameters) names_.parameters.push_back(p.name);
        for (const auto& c : def.columns)
            if (c.total && !c.name.empty()) names_.columns.push_back(c.name);
        for (const auto& t : def.totals) names_.columns.push_back(t.name);
    }

    std::shared_ptr<TReport> Build() {
        PlanColumns();
        MeasureColumns();
        auto report = Begin();
        state_->report = report.get();
        DeclareColumns(*report);
        DeclareGroups(*report);
        RptEnd();
        Finish(*report);
        Try();
        state_->source->GoTop();
        return report;
    }

  private:
    BuildState& S() { return *state_; }
    const Definition& Def() const { return state_->def; }

    int Compile(const Expression& e) {
        // The text stands after its opening quote.
        return S().engine.Compile(e.text, Def().path, e.at.line, e.at.column + 1, names_);
    }
    CompiledTemplate CompileText(const Template& t) {
        return CompileTemplate(t, Def().path, S().engine, names_);
    }
    int FieldOf(const std::string& name, const Place& at, const std::string& what) {
        const int pos = S().source->FieldPos(name);
        if (pos == 0)
            Refuse(Def(), at,
                   what + " \"" + EscapeControls(name) +
                       "\" is no field of the source (fields: " + FieldNames(*S().source) + ")");
        return pos;
    }

    void PlanColumns() {
        for (const ColumnSpec& c : Def().columns) {
            ColumnPlan plan;
            if (!c.field.empty()) {
                plan.field = FieldOf(c.field, c.fieldAt, "the column's field");
            } else if (!c.expression.IsEmpty()) {
                plan.expression = Compile(c.expression);
            } else {
                for (const Template& t : c.lines) plan.lines.push_back(CompileText(t));
            }
            if (c.titleGiven) {
                for (const Template& t : c.title) plan.titleTemplates.push_back(CompileText(t));
            } else if (plan.field) {
                plan.titles = {S().source->FieldName(plan.field)};
            } else {
                plan.titles = {c.name};
            }
            for (const StyleSpec& s : c.styles) plan.styles.push_back(Compile(s.when));
            if (!c.totalWhen.IsEmpty()) plan.totalWhen = Compile(c.totalWhen);
            const bool sized = c.chars || c.widthCm;
            const bool totalPicture = c.totalPicture || c.picture || !c.total;
            plan.measure = plan.lines.empty() && (!sized || !totalPicture || !c.align);
            if (c.numeric) plan.kind = *c.numeric ? ColumnKind::Number : ColumnKind::Text;
            plans_.push_back(std::move(plan));
        }
    }

    // The value of column k's (one) data line on the current record, as it prints.
    Value RawValue(size_t k) {
        const ColumnPlan& plan = plans_[k];
        if (plan.field) return S().source->Field(plan.field);
        return S().engine.Evaluate(plan.expression);
    }

    // As the command line's table measures: one pass for the kinds, decimals and magnitudes, a
    // second for the widths of the texts as the field columns print them. An expression's values
    // are typed already: its column is measured in the first pass.
    void MeasureColumns() {
        RecordSource& source = *S().source;
        const bool any = std::any_of(plans_.begin(), plans_.end(),
                                     [](const ColumnPlan& p) { return p.measure; });
        if (!any) return;
        S().engine.SetScope(&S());
        source.GoTop();
        while (!source.Eof()) {
            for (size_t k = 0; k < plans_.size(); ++k) {
                ColumnPlan& plan = plans_[k];
                if (!plan.measure) continue;
                const Value v = table::OnOneLine(RawValue(k));
                plan.measured.Take(v);
                if (plan.expression >= 0)
                    plan.measured.Longest(Transform(v, Def().columns[k].picture.value_or("")));
            }
            source.Skip(1);
        }
        for (size_t k = 0; k < plans_.size(); ++k) {
            ColumnPlan& plan = plans_[k];
            if (!plan.measure) continue;
            const FieldType type =
                plan.field ? source.GetFieldType(plan.field) : FieldType::Unknown;
            const bool numbers =
                type == FieldType::Number ||
                (type == FieldType::Unknown && plan.measured.numbers && !plan.measured.others);
            plan.kind =
                Def().columns[k].numeric.value_or(numbers) ? ColumnKind::Number : ColumnKind::Text;
        }
        const bool fields = std::any_of(plans_.begin(), plans_.end(),
                                        [](const ColumnPlan& p) { return p.measure && p.field; });
        if (!fields) return;
        source.GoTop();
        while (!source.Eof()) {
            for (size_t k = 0; k < plans_.size(); ++k) {
                ColumnPlan& plan = plans_[k];
                if (!plan.measure || !plan.field) continue;
                const Value v =
                    table::ColumnValue(source, plan.field, plan.kind, plan.measured.decimals);
                plan.measured.Longest(Transform(v, Def().columns[k].picture.value_or("")));
            }
            source.Skip(1);
        }
        source.GoTop();
    }

    std::vector<std::shared_ptr<TFont>> Fonts() const {
        std::vector<std::shared_ptr<TFont>> fonts;
        for (const FontSpec& f : Def().fonts) {
            TFont::Options o;
            o.bold = f.bold;
            o.italic = f.italic;
            o.underline = f.underline;
            fonts.push_back(TFont::New(f.face, 0, -f.size, o));
        }
        return fonts;
    }
    std::vector<std::shared_ptr<TPen>> Pens() const {
        std::vector<std::shared_ptr<TPen>> pens;
        for (const PenSpec& p : Def().pens)
            pens.push_back(
                TPen::New(p.style, std::max(1, static_cast<int>(std::lround(p.width))), p.color));
        return pens;
    }
    // `footer`: the lines of a page's end, whose fields are those of the last record printed
    // (a page may end once the source has moved on to the next group).
    TextLines Lines(const std::vector<Template>& templates, bool footer = false) {
        TextLines lines;
        for (const Template& t : templates) {
            auto compiled = std::make_shared<CompiledTemplate>(CompileText(t));
            const std::shared_ptr<BuildState> s = state_;
            if (compiled->IsLiteral()) {
                std::string text;
                for (const auto& p : compiled->parts) text += p.text;
                lines.push_back([text] { return text; });
            } else {
                lines.push_back([s, compiled, footer] { return s->Render(*compiled, 0, footer); });
                if (footer) s->keepLast = true;
            }
            NoteGroupPages(*compiled, t);
        }
        return lines;
    }

    std::shared_ptr<TReport> Begin() {
        const Definition& def = Def();
        TextLines footer;
        if (def.report.footer) {
            footer = Lines(*def.report.footer, true);
        } else if (!def.labels) {
            // As the command line's table: every page tells its number and, where the device can
            // fill it in when the document ends, the number of pages.
            const bool count = device_ ? device_->CanDeferPageCount() : true;
            footer = Lines({Template{count ? "Page {page} of {pages}" : "Page {page}", {}}});
        }
        std::string name = def.report.name;
        if (name.empty()) {
            name = BaseName(def.path);
            if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
                name.erase(dot);
        }
        return RptBegin(Lines(def.report.title), Lines(def.report.header), footer, Fonts(), Pens(),
                        def.report.summary, {}, {}, false, false, {}, device_, name,
                        def.report.titleAlign, def.report.headerAlign, def.report.footerAlign);
    }

    FontCallback FontOf(std::optional<int> font) const {
        const int n = font.value_or(1);
        return [n] { return n; };
    }

    double PixelsX(double cm) const {
        if (S0().textFile) return std::round(cm / kCmPerInch * kTextCharsPerInch);
        return cm / kCmPerInch * report_->nLogPixX;
    }
    double PixelsY(double cm) const {
        if (S0().textFile) return std::round(cm / kCmPerInch * kTextLinesPerInch);
        return cm / kCmPerInch * report_->nLogPixY;
    }
    const BuildState& S0() const { return *state_; }

    void DeclareColumns(TReport& report) {
        report_ = &report;
        const Definition& def = Def();
        const std::shared_ptr<BuildState> s = state_;
        const bool grouped = !def.groups.empty();
        for (size_t k = 0; k < def.columns.size(); ++k) {
            const ColumnSpec& c = def.columns[k];
            ColumnPlan& plan = plans_[k];
            const bool number = plan.kind == ColumnKind::Number;
            // The title lines.
            TextLines titles;
            if (!plan.titleTemplates.empty()) {
                for (auto& t : plan.titleTemplates) {
                    auto compiled = std::make_shared<CompiledTemplate>(t);
                    titles.push_back([s, compiled] { return s->Render(*compiled); });
                }
            } else {
                for (const auto& t : plan.titles) titles.push_back([t] { return t; });
            }
            if (def.labels) titles.clear();
            // How the table would lay it out.
            ColumnChoice choice;
            choice.field = c.field;
            choice.kind = plan.kind;
            choice.picture = c.picture;
            choice.total = c.total.has_value();
            const std::string firstTitle =
                plan.titles.empty() ? std::string() : plan.titles.front();
            const table::ColumnLayout layout =
                plan.measure ? table::LayOutColumn(choice, plan.measured, plan.kind, firstTitle,
                                                   k == 0 && grouped)
                             : table::ColumnLayout{number,
                                                   c.total.has_value(),
                                                   c.picture.value_or(""),
                                                   c.totalPicture.value_or(c.picture.value_or("")),
                                                   0,
                                                   {}};
            if (k == 0) {
                columnTotals_.firstWidth = c.chars.value_or(layout.size);
                columnTotals_.firstTotals = c.total.has_value();
            }
            columnTotals_.anyTotal = columnTotals_.anyTotal || c.total.has_value();
            // The data lines.
            std::vector<DataCallback> data;
            if (plan.field) {
                RecordSource* source = s->source;
                const int pos = plan.field;
                const ColumnKind kind = plan.kind;
                const int decimals = plan.measured.decimals;
                if (plan.measure)
                    data.push_back([source, pos, kind, decimals] {
                        return table::ColumnValue(*source, pos, kind, decimals);
                    });
                else
                    data.push_back([source, pos] { return table::OnOneLine(source->Field(pos)); });
            } else if (plan.expression >= 0) {
                const int e = plan.expression;
                data.push_back([s, e] { return table::OnOneLine(s->engine.Evaluate(e)); });
            } else {
                for (auto& t : plan.lines) {
                    auto compiled = std::make_shared<CompiledTemplate>(t);
                    data.push_back([s, compiled] { return Value(s->Render(*compiled)); });
                }
            }
            double size = 0;
            if (c.chars)
                size = *c.chars;
            else if (c.widthCm && s->textFile)
                size = PixelsX(*c.widthCm);
            else if (plan.measure && !c.widthCm && s->textFile)
                size = layout.size;
            std::vector<std::string> pictures(data.size(), c.picture.value_or(layout.picture));
            std::function<bool()> totalWhen;
            if (plan.totalWhen >= 0) {
                const int e = plan.totalWhen;
                totalWhen = [s, e] { return s->Test(e); };
            }
            auto column =
                RptAddColumn(titles, 0, data, size, pictures, FontOf(c.font), c.total.has_value(),
                             totalWhen, AlignWord(c.align, number), c.shade, c.grid, c.pen);
            if (c.total) column->nTotalKind = *c.total;
            column->cTotalPict = TotalPicture(c, plan, layout);
            if (c.widthCm && !s->textFile) column->nFixedWidth = PixelsX(*c.widthCm);
            if (plan.measure && !c.chars && !c.widthCm) column->aFitTexts = layout.fitTexts;
            if (!plan.styles.empty()) {
                std::vector<std::pair<int, StyleSpec>> styles;
                for (size_t i = 0; i < plan.styles.size(); ++i)
                    styles.push_back({plan.styles[i], c.styles[i]});
                column->bStyle = [s, styles] {
                    for (const auto& [e, style] : styles)
                        if (s->Test(e)) return CellStyle{style.font, style.color, style.shade};
                    return CellStyle{};
                };
            }
            s->columnNames.push_back(c.name);
        }
    }

    // A definition's margins are measured from the paper's edges, the report's from the printable
    // area's: the printer's unprintable edges are taken off.
    void Margins(TReport& report) const {
        const PageSpec& page = Def().page;
        if (S0().textFile) {
            if (page.left) report.nLeftMargin = PixelsX(*page.left);
            if (page.right) report.nRightMargin = PixelsX(*page.right);
            if (page.top) report.nTopMargin = PixelsY(*page.top);
            if (page.bottom) report.nDnMargin = PixelsY(*page.bottom);
            return;
        }
        ReportDevice& device = *report.oDevice;
        constexpr double kProbeCm = 5;  // beyond any printer's unprintable edge
        const double left = std::max(0.0, PixelsX(kProbeCm) - device.Cmtr2Pix(0, kProbeCm)[1]);
        const double top = std::max(0.0, PixelsY(kProbeCm) - device.Cmtr2Pix(kProbeCm, 0)[0]);
        const QSize paper = device.PhysicalSize();
        const double right = std::max(0.0, paper.width() - left - report.nWidth);
        const double bottom = std::max(0.0, paper.height() - top - report.nHeight);
        if (page.left) report.nLeftMargin = std::max(0.0, std::floor(PixelsX(*page.left) - left));
        if (page.right)
            report.nRightMargin = std::max(0.0, std::floor(PixelsX(*page.right) - right));
        if (page.top) report.nTopMargin = std::max(0.0, std::floor(PixelsY(*page.top) - top));
        if (page.bottom)
            report.nDnMargin = std::max(0.0, std::floor(PixelsY(*page.bottom) - bottom));
        report.lStable = false;
    }

    std::string TotalPicture(const ColumnSpec& c, const ColumnPlan& plan,
                             const table::ColumnLayout& layout) const {
        if (c.totalPicture) return *c.totalPicture;
        const table::Measure& m = plan.measured;
        switch (c.total.value_or(TotalKind::Sum)) {
            case TotalKind::Sum:
                return layout.totalPicture;
            case TotalKind::Count:
                return "";
            case TotalKind::Average:
                return c.picture
                           ? *c.picture
                           : NumberPicture(m.maxMagnitude, std::max(2, m.decimals), m.negative);
            case TotalKind::Min:
            case TotalKind::Max:
                return c.picture.value_or(
                    plan.measure ? NumberPicture(m.maxMagnitude, m.decimals, m.negative) : "");
        }
        return layout.totalPicture;
    }

    void DeclareGroups(TReport& report) {
        const Definition& def = Def();
        const std::shared_ptr<BuildState> s = state_;
        for (size_t i = 0; i < def.groups.size(); ++i) {
            const GroupSpec& g = def.groups[i];
            const int index = static_cast<int>(i) + 1;
            DataCallback value;
            TextCallback header;
            TextCallback footer;
            RecordSource* source = s->source;
            if (!g.field.empty()) {
                const int pos = FieldOf(g.field, g.fieldAt, "the group's field");
                value = [source, pos] { return source->Field(pos); };
                const std::string name = source->FieldName(pos);
                header = [source, pos, name] {
                    return name + ": " + ToText(table::OnOneLine(source->Field(pos)));
                };
            } else {
                const int e = Compile(g.expression);
                groupExpressions_.push_back(e);
                value = [s, e] { return s->engine.Evaluate(e); };
                header = [s, e] { return ExpressionText(s->engine.Evaluate(e)); };
            }
            if (g.header) header = TemplateCallback(*g.header, index, false);
            if (g.footer) {
                footer = TemplateCallback(*g.footer, index, true);
            } else if (!columnTotals_.anyTotal) {
                // Without a column that totals, a group ends without a footer, as on the
                // command line: an empty "Total..." line tells nothing.
                footer = [] { return std::string(); };
            }
            auto group = RptAddGroup(value, header, footer, FontOf(g.font), g.newPage);
            group->lKeep = g.keep;
            group->nHeaderRoom = g.headerSpace > 0 ? PixelsY(g.headerSpace) : 0;
            group->nFooterRoom = g.footerSpace > 0 ? PixelsY(g.footerSpace) : 0;
            if (g.restartPages) report.nPageGroup = index;
        }
    }

    void NoteGroupPages(const CompiledTemplate& compiled, const Template& t) {
        if (usesGroupPages_ || !compiled.Uses(TemplatePart::Kind::GroupPages)) return;
        usesGroupPages_ = true;
        groupPagesAt_ = t.at;
    }

    TextCallback TemplateCallback(const Template& t, int group, bool footer) {
        auto compiled = std::make_shared<CompiledTemplate>(CompileText(t));
        NoteGroupPages(*compiled, t);
        if (footer && !compiled->IsLiteral()) S().keepLast = true;
        const std::shared_ptr<BuildState> s = state_;
        return [s, compiled, group, footer] { return s->Render(*compiled, group, footer); };
    }

    void Finish(TReport& report) {
        const Definition& def = Def();
        const std::shared_ptr<BuildState> s = state_;
        report.oSource = s->source;
        report.lFitPage = def.report.fitPage;
        if (def.report.cells) report.CellView();
        report.lSeparator = report.lSeparator || def.report.separator;
        report.lDblSpace = def.report.doubleSpace;
        report.lPageTotal = def.report.pageTotals;
        const Rules& rules = def.report.rules;
        if (rules.aboveTitles) report.nTitleUpLine = *rules.aboveTitles;
        if (rules.belowTitles) report.nTitleDnLine = *rules.belowTitles;
        if (rules.totals) report.nTotalLine = *rules.totals;
        if (rules.groups) report.nGroupLine = *rules.groups;
        if (rules.join) report.lJoin = *rules.join;
        if (def.page.shading) report.SetShdColor(*def.page.shading);
        for (size_t i = 0; i < def.fonts.size(); ++i)
            if (def.fonts[i].color) report.SetTxtColor(def.fonts[i].color, static_cast<int>(i) + 1);
        Margins(report);
        table::LabelTotals(report, columnTotals_);
        if (def.report.pageTotal) report.cPageTotal = *def.report.pageTotal;
        if (def.report.grandTotal) report.cGrandTotal = *def.report.grandTotal;
        report.cBroughtForward = def.report.broughtForward;
        if (def.report.firstPageSpace > 0)
            report.nFirstPageRoom = PixelsY(def.report.firstPageSpace);
        if (!def.report.carryGroup.empty())
            for (size_t i = 0; i < def.groups.size(); ++i)
                if (def.groups[i].name == def.report.carryGroup)
                    report.nCarryGroup = static_cast<int>(i) + 1;
        if (!def.data.filter.IsEmpty()) {
            const int e = Compile(def.data.filter);
            filter_ = e;
            report.bFor = [s, e] { return s->Test(e); };
        }
        for (const ItemSpec& item : def.items) report.AddPlaced(Placed(item));
        if (def.labels) Labels(report, *def.labels);
        // Without a group that restarts them, {group.pages} would print "?" on every page.
        if (usesGroupPages_ && report.nPageGroup == 0)
            Refuse(def, groupPagesAt_,
                   "{group.pages} counts the pages of the group that numbers its own, and no "
                   "group has restart_pages = true");
        report.lGroupPages = usesGroupPages_ && report.nPageGroup > 0;
        for (const TotalSpec& t : def.totals) {
            BuildState::NamedTotal total;
            total.name = t.name;
            total.expression = Compile(t.expression);
            if (!t.when.IsEmpty()) total.when = Compile(t.when);
            total.kind = t.kind;
            total.group = t.groupIndex;
            recordValues_.push_back(total.expression);
            if (total.when >= 0) recordTests_.push_back(total.when);
            s->totals.push_back(std::move(total));
        }
        report.bStartRecord = [s](TReport& r) {
            if (s->keepLast) {
                const int n = s->source->FieldCount();
                s->last.resize(static_cast<size_t>(n));
                for (int i = 1; i <= n; ++i)
                    s->last[static_cast<size_t>(i - 1)] = s->source->Field(i);
            }
            // The run that counts the pages of the groups goes through the records once more.
            if (r.lCounting) return;
            ++s->records;
            s->CountRecord();
        };
        s->engine.SetScope(s.get());
    }

    std::shared_ptr<TRPlaced> Placed(const ItemSpec& spec) {
        const std::shared_ptr<BuildState> s = state_;
        auto item = TRPlaced::New(spec.kind, spec.on);
        item->nGroup = spec.groupIndex;
        item->lOnPage = spec.onPage;
        item->nLeft = spec.left;
        item->nTop = spec.top;
        item->nWidth = spec.width;
        item->nHeight = spec.height;
        item->nFont = spec.font;
        item->nColor = spec.color;
        item->nPad = spec.align;
        item->nPen = spec.pen;
        item->nFill = spec.fill;
        item->cImage = spec.imageFile;
        item->nSymbology = spec.symbology;
        item->lShowText = spec.showText;
        // What a group's footer or the last page shows is of the last record printed.
        const bool footer =
            spec.on == TRPlaced::When::GroupFooter || spec.on == TRPlaced::When::LastPage;
        const int group = spec.groupIndex;
        if (!spec.when.IsEmpty()) {
            const int e = Compile(spec.when);
            if (spec.on == TRPlaced::When::Record) recordTests_.push_back(e);
            if (footer) S().keepLast = true;
            item->bWhen = [s, e, group, footer] { return s->Test(e, group, footer); };
        }
        if (spec.kind == TRPlaced::Kind::Text)
            item->bText = TemplateCallback(spec.text, group, footer);
        if (spec.kind == TRPlaced::Kind::Barcode) {
            if (spec.symbology == Symbology::Epc || spec.symbology == Symbology::SwissQr)
                item->bData = PaymentCallback(spec, group, footer);
            else
                item->bData = TemplateCallback(spec.data, group, footer);
        }
        return item;
    }

    // A payment code's content, made of its fields' texts when it is drawn.
    TextCallback PaymentCallback(const ItemSpec& spec, int group, bool footer) {
        std::map<std::string, TextCallback> fields;
        for (const auto& [key, t] : spec.payment) fields[key] = TemplateCallback(t, group, footer);
        const std::string path = Def().path;
        const Place at = spec.at;
        const Symbology symbology = spec.symbology;
        return [fields, path, at, symbology]() -> std::string {
            auto get = [&](const std::string& key) {
                const auto it = fields.find(key);
                return it == fields.end() ? std::string() : Trim(it->second(), " ");
            };
            auto fail = [&](const std::string& why) -> std::string {
                throw DefinitionError(Failure::Parse(
                    path, at.line, at.column,
                    std::string("the ") + (symbology == Symbology::Epc ? "EPC" : "Swiss QR-bill") +
                        " payment: " + why));
            };
            double amount = 0;
            if (const std::string a = get("amount"); !a.empty()) {
                if (a.find_first_not_of("0123456789.") != std::string::npos)
                    return fail("the amount \"" + a + "\" is no number (write it with a point)");
                amount = ReadNumber(a);
            }
            std::string error, content;
            if (symbology == Symbology::Epc) {
                content = EpcContent(
                    {get("name"), get("iban"), get("bic"), amount, get("reference"), get("text")},
                    error);
            } else {
                SwissQrBill b;
                b.iban = get("iban");
                auto address = [&](const std::string& who) {
                    return SwissQrBill::Address{get(who + ".name"),   get(who + ".street"),
                                                get(who + ".number"), get(who + ".postcode"),
                                                get(who + ".town"),   get(who + ".country")};
                };
                b.creditor = address("creditor");
                b.debtor = address("debtor");
                b.amount = amount;
                if (const std::string currency = get("currency"); !currency.empty())
                    b.currency = currency;
                b.reference = get("reference");
                b.message = get("message");
                content = SwissQrContent(b, error);
            }
            if (!error.empty()) return fail(error);
            return content;
        };
    }

    void Labels(TReport& report, const LabelSpec& l) {
        const auto corner = report.oDevice->Cmtr2Pix(l.top + l.padding, l.left + l.padding);
        TRLabels sheet;
        sheet.nAcross = l.across;
        sheet.nDown = l.down;
        sheet.nWidth = PixelsX(l.width);
        sheet.nHeight = PixelsY(l.height);
        sheet.nGapX = PixelsX(l.gapX);
        sheet.nGapY = PixelsY(l.gapY);
        sheet.nLeft = corner[1];
        sheet.nTop = corner[0];
        report.oLabels = sheet;
        report.nTitleUpLine = report.nTitleDnLine = 0;
        report.lFitPage = false;
        // A label's columns are as wide as the label, less its padding.
        for (auto& column : report.aColumns)
            if (column->nFixedWidth == 0 && column->nSize == 0)
                column->nFixedWidth = std::max(1.0, sheet.nWidth - 2 * PixelsX(l.padding));
    }

    // Every expression that reads the record tried once on the first record, before anything
    // prints: a name or a type that fails is refused with its place.
    void Try() {
        RecordSource& source = *S().source;
        source.GoTop();
        if (source.Eof()) return;
        BuildState& s = S();
        s.engine.SetScope(&s);
        for (const ColumnPlan& plan : plans_) {
            if (plan.expression >= 0) s.engine.Evaluate(plan.expression);
            for (const auto& t : plan.lines) s.Render(t);
            for (int e : plan.styles) s.engine.IsTrue(e);
            if (plan.totalWhen >= 0) s.engine.IsTrue(plan.totalWhen);
        }
        for (int e : groupExpressions_) s.engine.Evaluate(e);
        for (int e : recordValues_) s.engine.Evaluate(e);
        for (int e : recordTests_) s.engine.IsTrue(e);
        if (filter_ >= 0) s.engine.IsTrue(filter_);
    }

    std::shared_ptr<ReportDevice> device_;
    std::shared_ptr<BuildState> state_;
    ExpressionNames names_;
    std::vector<ColumnPlan> plans_;
    table::ColumnTotals columnTotals_;
    std::vector<int> groupExpressions_;
    std::vector<int> recordTests_;
    std::vector<int> recordValues_;
    int filter_ = -1;
    bool usesGroupPages_ = false;
    Place groupPagesAt_;  // the first text that says {group.pages}
    TReport* report_ = nullptr;
};

}  // namespace

std::unique_ptr<RecordSource> OpenSource(const Definition& definition,
                                         const Parameters& parameters) {
    const std::map<std::string, Value> values = ParameterValues(definition, parameters);
    ValueList bound;
    for (const auto& name : definition.data.bind) bound.push_back(values.at(name));
    for (const SourceKind& kind : kSourceKinds)
        if (kind.kind == definition.data.kind) return kind.open(definition, bound);
    Refuse(definition, definition.data.at,
           "data of kind \"" + definition.data.kind + "\" is not known");
}

std::shared_ptr<TReport> Build(const Definition& definition, RecordSource& source,
                               std::shared_ptr<ReportDevice> device, const Parameters& parameters) {
    return Builder(definition, source, std::move(device), parameters).Build();
}

}  // namespace tp::report
