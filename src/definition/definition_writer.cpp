// A definition written as TOML that reads back as the same definition: what the command line's
// options make, shown for a person to edit.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/numtext.h"
#include "definition/definition.h"

namespace tp::report {

namespace {

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string Number(double v) {
    return NumberText(v);
}

// Lengths in millimetres, to a thousandth: centimetres read from "48mm" are not exact.
std::string Mm(double cm) {
    return Quoted(NumberText(std::round(cm * 10 * 1000) / 1000) + "mm");
}

std::string ColorText(Color c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(RedOf(c)),
                  static_cast<unsigned>(GreenOf(c)), static_cast<unsigned>(BlueOf(c)));
    return Quoted(text);
}

std::string Lines(const std::vector<Template>& lines) {
    if (lines.size() == 1) return Quoted(lines.front().text);
    std::string out = "[";
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + Quoted(lines[i].text);
    return out + "]";
}

std::string Align(const std::string& word) {
    return Quoted(word == "RIGHT" ? "right" : word == "LEFT" ? "left" : "center");
}

const char* TotalName(TotalKind kind) {
    switch (kind) {
        case TotalKind::Sum:
            return "sum";
        case TotalKind::Count:
            return "count";
        case TotalKind::Average:
            return "average";
        case TotalKind::Min:
            return "min";
        case TotalKind::Max:
            return "max";
    }
    return "sum";
}

const char* KindName(TRPlaced::Kind kind) {
    switch (kind) {
        case TRPlaced::Kind::Text:
            return "text";
        case TRPlaced::Kind::Image:
            return "image";
        case TRPlaced::Kind::Box:
            return "box";
        case TRPlaced::Kind::Line:
            return "line";
        case TRPlaced::Kind::Shade:
            return "shade";
        case TRPlaced::Kind::Barcode:
            return "barcode";
    }
    return "text";
}

const char* WhenName(TRPlaced::When when) {
    switch (when) {
        case TRPlaced::When::EveryPage:
            return "every-page";
        case TRPlaced::When::FirstPage:
            return "first-page";
        case TRPlaced::When::LastPage:
            return "last-page";
        case TRPlaced::When::GroupHeader:
            return "group-header";
        case TRPlaced::When::GroupFooter:
            return "group-footer";
        case TRPlaced::When::Record:
            return "record";
    }
    return "every-page";
}

const char* ParameterType(ParameterSpec::Type type) {
    switch (type) {
        case ParameterSpec::Type::Text:
            return "text";
        case ParameterSpec::Type::Number:
            return "number";
        case ParameterSpec::Type::Date:
            return "date";
        case ParameterSpec::Type::Flag:
            return "flag";
    }
    return "text";
}

}  // namespace

std::string Write(const Definition& d) {
    std::ostringstream out;
    const ReportSpec& r = d.report;
    out << "[report]\n";
    if (!r.name.empty()) out << "name = " << Quoted(r.name) << "\n";
    if (!r.title.empty()) out << "title = " << Lines(r.title) << "\n";
    if (!r.header.empty()) out << "header = " << Lines(r.header) << "\n";
    if (r.footer) out << "footer = " << (r.footer->empty() ? "[]" : Lines(*r.footer)) << "\n";
    if (r.titleAlign != "CENTER") out << "title_align = " << Align(r.titleAlign) << "\n";
    if (r.headerAlign != "LEFT") out << "header_align = " << Align(r.headerAlign) << "\n";
    if (r.footerAlign != "LEFT") out << "footer_align = " << Align(r.footerAlign) << "\n";
    if (r.summary) out << "summary = true\n";
    if (!r.fitPage) out << "fit_page = false\n";
    if (r.cells) out << "cells = true\n";
    if (r.separator) out << "separator = true\n";
    if (r.doubleSpace) out << "double_space = true\n";
    if (!r.pageTotals) out << "page_totals = false\n";
    if (r.pageTotal) out << "page_total = " << Quoted(*r.pageTotal) << "\n";
    if (r.grandTotal) out << "grand_total = " << Quoted(*r.grandTotal) << "\n";
    if (!r.broughtForward.empty()) out << "brought_forward = " << Quoted(r.broughtForward) << "\n";
    if (!r.carryGroup.empty()) out << "carry_group = " << Quoted(r.carryGroup) << "\n";
    if (!r.dateFormat.empty()) out << "date_format = " << Quoted(r.dateFormat) << "\n";
    if (r.firstPageSpace > 0) out << "first_page_space = " << Mm(r.firstPageSpace) << "\n";
    {
        static const char* const kRuleNames[] = {"none", "single", "double"};
        std::string rules;
        const std::pair<const char*, std::optional<int>> styles[] = {
            {"above_titles", r.rules.aboveTitles},
            {"below_titles", r.rules.belowTitles},
            {"totals", r.rules.totals},
            {"groups", r.rules.groups}};
        for (const auto& [key, style] : styles)
            if (style)
                rules += std::string(rules.empty() ? " " : ", ") + key + " = " +
                         Quoted(kRuleNames[std::clamp(*style, 0, 2)]);
        if (r.rules.join)
            rules += std::string(rules.empty() ? " " : ", ") +
                     "join = " + (*r.rules.join ? "true" : "false");
        if (!rules.empty()) out << "rules = {" << rules << " }\n";
    }

    const PageSpec& p = d.page;
    if (!p.paper.empty() || p.landscape || p.left || p.right || p.top || p.bottom || p.shading) {
        out << "\n[page]\n";
        if (!p.paper.empty()) out << "paper = " << Quoted(p.paper) << "\n";
        if (p.landscape)
            out << "orientation = " << Quoted(*p.landscape ? "landscape" : "portrait") << "\n";
        if (p.left || p.right || p.top || p.bottom) {
            out << "margins = {";
            const char* sep = " ";
            const std::pair<const char*, std::optional<double>> sides[] = {
                {"left", p.left}, {"right", p.right}, {"top", p.top}, {"bottom", p.bottom}};
            for (const auto& [name, cm] : sides)
                if (cm) {
                    out << sep << name << " = " << Mm(*cm);
                    sep = ", ";
                }
            out << " }\n";
        }
        if (p.shading) out << "shading = " << ColorText(*p.shading) << "\n";
    }
    for (const FontSpec& f : d.fonts) {
        out << "\n[[fonts]]\n";
        if (!f.name.empty()) out << "name = " << Quoted(f.name) << "\n";
        out << "face = " << Quoted(f.face) << "\nsize = " << Number(f.size) << "\n";
        if (f.bold) out << "bold = true\n";
        if (f.italic) out << "italic = true\n";
        if (f.underline) out << "underline = true\n";
        if (f.color) out << "color = " << ColorText(*f.color) << "\n";
    }
    static const char* const kPenStyles[] = {"solid", "dash", "dot", "dash-dot", "dash-dot-dot"};
    for (const PenSpec& pen : d.pens)
        out << "\n[[pens]]\nwidth = " << Number(pen.width)
            << "\nstyle = " << Quoted(kPenStyles[std::clamp(pen.style, 0, 4)])
            << "\ncolor = " << ColorText(pen.color) << "\n";

    if (!d.parameters.empty()) {
        out << "\n[parameters]\n";
        for (const ParameterSpec& param : d.parameters) {
            out << param.name << " = { type = " << Quoted(ParameterType(param.type));
            if (param.defaultValue) out << ", default = " << Quoted(*param.defaultValue);
            out << " }\n";
        }
    }

    const DataSpec& data = d.data;
    out << "\n[data]\nkind = " << Quoted(data.kind) << "\n";
    // A definition reads its data beside itself: one written for data elsewhere says how it
    // runs as it is, and what to change.
    if (data.kind != "db" && data.path != "-" &&
        (data.path.starts_with('/') || data.path.starts_with("../") ||
         data.path.find("/../") != std::string::npos))
        out << "# The data lies outside the definition's directory: run it with --" << data.kind
            << " " << data.path << ",\n# or put the file beside the definition and name it here.\n";
    out << (data.kind == "db" ? "url = " : "path = ") << Quoted(data.path) << "\n";
    if (!data.query.empty()) out << "query = " << Quoted(data.query) << "\n";
    if (!data.bind.empty()) {
        bool named = data.query.find(':' + data.bind.front()) != std::string::npos;
        if (!named) {
            out << "bind = [";
            for (size_t i = 0; i < data.bind.size(); ++i)
                out << (i ? ", " : "") << Quoted(data.bind[i]);
            out << "]\n";
        }
    }
    if (!data.encoding.empty()) out << "encoding = " << Quoted(data.encoding) << "\n";
    if (!data.records.empty()) out << "records = " << Quoted(data.records) << "\n";
    if (!data.unnest.empty()) out << "unnest = " << Quoted(data.unnest) << "\n";
    if (data.delimiter)
        out << "delimiter = "
            << Quoted(*data.delimiter == '\t' ? std::string("tab")
                                              : std::string(1, *data.delimiter))
            << "\n";
    if (data.sort) {
        out << "sort = [";
        for (size_t i = 0; i < data.sort->size(); ++i)
            out << (i ? ", " : "") << Quoted((*data.sort)[i]);
        out << "]\n";
    }
    if (!data.filter.IsEmpty()) out << "filter = " << Quoted(data.filter.text) << "\n";

    for (const ColumnSpec& c : d.columns) {
        out << "\n[[columns]]\n";
        if (!c.field.empty())
            out << "field = " << Quoted(c.field) << "\n";
        else if (!c.expression.IsEmpty())
            out << "expression = " << Quoted(c.expression.text) << "\n";
        else
            out << "lines = " << Lines(c.lines) << "\n";
        if (!c.name.empty() && c.name != c.field) out << "name = " << Quoted(c.name) << "\n";
        if (c.titleGiven) out << "title = " << (c.title.empty() ? "[]" : Lines(c.title)) << "\n";
        if (c.numeric) out << "type = " << Quoted(*c.numeric ? "number" : "text") << "\n";
        if (c.chars) out << "width = " << Number(*c.chars) << "\n";
        if (c.widthCm) out << "width = " << Mm(*c.widthCm) << "\n";
        if (c.picture) out << "picture = " << Quoted(*c.picture) << "\n";
        if (c.align) out << "align = " << Align(*c.align) << "\n";
        if (c.font) out << "font = " << *c.font << "\n";
        if (c.total) out << "total = " << Quoted(TotalName(*c.total)) << "\n";
        if (c.totalPicture) out << "total_picture = " << Quoted(*c.totalPicture) << "\n";
        if (!c.totalWhen.IsEmpty()) out << "total_when = " << Quoted(c.totalWhen.text) << "\n";
        if (c.shade) out << "shade = true\n";
        if (c.grid) out << "grid = true\n";
        if (c.pen != 1) out << "pen = " << c.pen << "\n";
        for (const StyleSpec& s : c.styles) {
            out << "[[columns.styles]]\nwhen = " << Quoted(s.when.text) << "\n";
            if (s.font) out << "font = " << *s.font << "\n";
            if (s.color) out << "color = " << ColorText(*s.color) << "\n";
            if (s.shade) out << "shade = " << ColorText(*s.shade) << "\n";
        }
    }
    for (const GroupSpec& g : d.groups) {
        out << "\n[[groups]]\n";
        if (!g.field.empty())
            out << "by = " << Quoted(g.field) << "\n";
        else
            out << "expression = " << Quoted(g.expression.text) << "\n";
        if (!g.name.empty() && g.name != g.field) out << "name = " << Quoted(g.name) << "\n";
        if (g.header) out << "header = " << Quoted(g.header->text) << "\n";
        if (g.footer) out << "footer = " << Quoted(g.footer->text) << "\n";
        if (g.font) out << "font = " << *g.font << "\n";
        if (g.newPage) out << "new_page = true\n";
        if (g.restartPages) out << "restart_pages = true\n";
        if (g.keep) out << "keep_with_first = true\n";
        if (g.headerSpace > 0) out << "header_space = " << Mm(g.headerSpace) << "\n";
        if (g.footerSpace > 0) out << "footer_space = " << Mm(g.footerSpace) << "\n";
    }
    for (const TotalSpec& t : d.totals) {
        out << "\n[[totals]]\nname = " << Quoted(t.name)
            << "\nexpression = " << Quoted(t.expression.text) << "\n";
        if (!t.when.IsEmpty()) out << "when = " << Quoted(t.when.text) << "\n";
        if (t.kind != TotalKind::Sum) out << "kind = " << Quoted(TotalName(t.kind)) << "\n";
        if (!t.group.empty()) out << "group = " << Quoted(t.group) << "\n";
    }
    for (const ItemSpec& item : d.items) {
        out << "\n[[items]]\nkind = " << Quoted(KindName(item.kind))
            << "\non = " << Quoted(WhenName(item.on)) << "\n";
        if (!item.group.empty()) out << "group = " << Quoted(item.group) << "\n";
        if (item.onPage) out << "position = \"page\"\n";
        out << "left = " << Mm(item.left) << "\ntop = " << Mm(item.top) << "\n";
        if (item.width > 0) out << "width = " << Mm(item.width) << "\n";
        if (item.height > 0) out << "height = " << Mm(item.height) << "\n";
        if (!item.when.IsEmpty()) out << "when = " << Quoted(item.when.text) << "\n";
        if (item.kind == TRPlaced::Kind::Text) {
            out << "text = " << Quoted(item.text.text) << "\n";
            if (item.align != 1)
                out << "align = " << Quoted(item.align == 2 ? "right" : "center") << "\n";
        }
        if (item.kind == TRPlaced::Kind::Text || item.kind == TRPlaced::Kind::Barcode) {
            if (item.font != 1) out << "font = " << item.font << "\n";
            if (item.color) out << "color = " << ColorText(*item.color) << "\n";
        }
        if (item.kind == TRPlaced::Kind::Image) out << "image = " << Quoted(item.image) << "\n";
        if (item.kind == TRPlaced::Kind::Box || item.kind == TRPlaced::Kind::Line)
            if (item.pen != 1) out << "pen = " << item.pen << "\n";
        if ((item.kind == TRPlaced::Kind::Box || item.kind == TRPlaced::Kind::Shade) && item.fill)
            out << "fill = " << ColorText(*item.fill) << "\n";
        if (item.kind == TRPlaced::Kind::Barcode) {
            out << "symbology = " << Quoted(NameOf(item.symbology)) << "\n";
            if (!item.showText) out << "show_text = false\n";
            if (item.payment.empty()) {
                out << "data = " << Quoted(item.data.text) << "\n";
            } else {
                // Addresses ("creditor.town") as tables of their own.
                std::map<std::string, std::map<std::string, std::string>> tables;
                out << "payment = {";
                const char* sep = " ";
                for (const auto& [key, t] : item.payment) {
                    const size_t dot = key.find('.');
                    if (dot != std::string::npos) {
                        tables[key.substr(0, dot)][key.substr(dot + 1)] = t.text;
                        continue;
                    }
                    out << sep << key << " = " << Quoted(t.text);
                    sep = ", ";
                }
                for (const auto& [name, fields] : tables) {
                    out << sep << name << " = {";
                    const char* inner = " ";
                    for (const auto& [field, text] : fields) {
                        out << inner << field << " = " << Quoted(text);
                        inner = ", ";
                    }
                    out << " }";
                    sep = ", ";
                }
                out << " }\n";
            }
        }
    }
    if (d.labels) {
        const LabelSpec& l = *d.labels;
        out << "\n[labels]\nacross = " << l.across << "\ndown = " << l.down
            << "\nwidth = " << Mm(l.width) << "\nheight = " << Mm(l.height)
            << "\nleft = " << Mm(l.left) << "\ntop = " << Mm(l.top) << "\ngap_x = " << Mm(l.gapX)
            << "\ngap_y = " << Mm(l.gapY) << "\npadding = " << Mm(l.padding) << "\n";
    }
    return out.str();
}

}  // namespace tp::report
