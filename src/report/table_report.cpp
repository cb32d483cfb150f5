#include "report/table_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "errors/error_record.h"
#include "platform/text.h"
#include "report/picture.h"
#include "report/rcolumn.h"
#include "report/report_builder.h"

namespace tp {

namespace {

constexpr int kMaxDecimals = 6;
constexpr double kGroupFooterWidth = 9;  // "Total..." and a blank

[[noreturn]] void Fail(const std::string& description, const std::string& operation) {
    throw ErrorRecord("REPORT", 2, description, operation);
}

// What one pass over the records tells about a column.
struct Measure {
    bool numbers = false;  // some non-empty value is a number
    bool others = false;   // some non-empty value is not
    bool negative = false;
    double maxMagnitude = 0;
    double absSum = 0;  // bounds every total, of a page or of a group
    int decimals = 0;
    size_t textWidth = 0;  // longest formatted text
};

Value FieldOnOneLine(RecordSource& source, int pos) {
    Value v = source.Field(pos);
    if (v.IsText() && v.AsText().find_first_of("\r\n") != std::string::npos)
        return Value(OneLine(v.AsText()));
    if (v.IsLongText()) return Value(v.AsText());
    return v;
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

}  // namespace

std::vector<ColumnChoice> ParseColumnList(const std::string& list) {
    std::vector<std::vector<std::string>> items(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        if (c == '\\' && i + 1 < list.size()) {
            items.back().back() += list[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            items.emplace_back(1);
        } else if (!quoted && c == ':') {
            items.back().emplace_back();
        } else {
            items.back().back() += c;
        }
    }
    if (quoted) Fail("A double quote is not closed in the column list", "--columns");
    std::vector<ColumnChoice> choices;
    for (const auto& parts : items) {
        ColumnChoice column;
        column.field = Trim(parts[0], " \t");
        if (column.field.empty()) Fail("A column of the column list names no field", "--columns");
        if (parts.size() > 3) {
            Fail("Column \"" + column.field + "\" has more than field, picture and total",
                 "--columns");
        }
        if (parts.size() > 1 && !parts[1].empty()) column.picture = parts[1];
        if (parts.size() > 2) {
            const std::string total = Trim(parts[2], " \t");
            if (total == "total") {
                column.total = true;
            } else if (total == "nototal") {
                column.total = false;
            } else if (!total.empty()) {
                Fail("Column \"" + column.field + "\": \"" + total +
                         "\" is neither \"total\" nor \"nototal\"",
                     "--columns");
            }
        }
        choices.push_back(std::move(column));
    }
    return choices;
}

std::string NumberPicture(double maxMagnitude, int decimals, bool negative) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(maxMagnitude));
    const std::string digits(text);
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
    const std::string text = NumberText(v.AsNumber());
    const size_t point = text.find('.');
    if (point == std::string::npos || text.find_first_of("eE") != std::string::npos) return 0;
    return std::min(static_cast<int>(text.size() - point - 1), kMaxDecimals);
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
    std::vector<ColumnChoice> choices = options.columns;
    if (choices.empty())
        for (int i = 1; i <= source.FieldCount(); ++i)
            choices.push_back({source.FieldName(i), {}, {}});
    std::vector<int> fields;
    for (const auto& choice : choices) fields.push_back(FieldOf(source, choice.field, "--columns"));
    std::vector<int> groupFields;
    for (const auto& name : options.groups) groupFields.push_back(FieldOf(source, name, "--group"));

    // One pass sizes every column for all its values, not only for the first record's.
    std::vector<Measure> measures(choices.size());
    source.GoTop();
    while (!source.Eof()) {
        for (size_t k = 0; k < choices.size(); ++k) {
            const Value v = FieldOnOneLine(source, fields[k]);
            Measure& m = measures[k];
            if (v.IsNumber()) {
                m.numbers = true;
                m.negative = m.negative || v.AsNumber() < 0;
                m.maxMagnitude = std::max(m.maxMagnitude, std::fabs(v.AsNumber()));
                m.absSum += std::fabs(v.AsNumber());
                m.decimals = std::max(m.decimals, DecimalsOf(v));
            } else if (!IsEmpty(v)) {
                m.others = true;
            }
            m.textWidth =
                std::max(m.textWidth, Transform(v, choices[k].picture.value_or("")).size());
        }
        source.Skip(1);
    }
    source.GoTop();
    SelectSource(source);

    auto lines = [](const std::string& text) {
        return text.empty() ? TextLines{} : TextLines{[text] { return text; }};
    };
    const bool printer = !device && textFile.empty();
    auto report =
        RptBegin(lines(options.title), lines(options.header), lines(options.footer), {}, {}, false,
                 {}, {}, printer, false, textFile, std::move(device), options.document);
    bool anyTotal = false;
    double firstWidth = 0;
    bool firstTotals = false;
    for (size_t k = 0; k < choices.size(); ++k) {
        const int pos = fields[k];
        const Measure& m = measures[k];
        const FieldType type = source.GetFieldType(pos);
        const bool numeric =
            type == FieldType::Number || (type == FieldType::Unknown && m.numbers && !m.others);
        std::string picture = choices[k].picture.value_or("");
        size_t width = m.textWidth;
        if (numeric && !choices[k].picture) {
            picture = NumberPicture(std::max(m.maxMagnitude, m.absSum), m.decimals, m.negative);
            width = picture.size();
        } else if (!choices[k].picture) {
            width = std::min(width, static_cast<size_t>(kTableTextWidth));
        }
        const std::string title = source.FieldName(pos);
        const bool total = choices[k].total.value_or(numeric);
        double size = static_cast<double>(std::max({width, title.size(), size_t{1}}));
        // The groups' "Total..." stands in the first column: it must not run into the sums.
        if (k == 0 && !groupFields.empty()) size = std::max(size, kGroupFooterWidth);
        RptAddColumn(
            TextLines{[title] { return title; }}, 0,
            std::vector<DataCallback>{[&source, pos] { return FieldOnOneLine(source, pos); }}, size,
            std::vector<std::string>{picture}, {}, total, {}, numeric ? "RIGHT" : "LEFT");
        anyTotal = anyTotal || total;
        if (k == 0) {
            firstWidth = size;
            firstTotals = total;
        }
    }
    for (size_t g = 0; g < groupFields.size(); ++g) {
        const int pos = groupFields[g];
        const std::string name = source.FieldName(pos);
        RptAddGroup(
            [&source, pos] { return source.Field(pos); },
            [&source, pos, name] { return name + ": " + ToText(FieldOnOneLine(source, pos)); });
    }
    RptEnd();

    report->lAutoLand = options.autoLandscape;
    if (options.cells) report->CellView();
    // The totals line is labelled only where the label fits the first column.
    if (anyTotal && !firstTotals) {
        if (firstWidth >= 10) report->cPageTotal = "Page total";
        report->cGrandTotal = firstWidth >= 11 ? "Grand total" : firstWidth >= 5 ? "Total" : "";
    }
    return report;
}

}  // namespace tp
