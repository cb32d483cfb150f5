// A definition's TOML read and checked key by key: every failure names the file, the line and
// the column of what is wrong.
#include <toml++/toml.h>

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/text.h"
#include "definition/definition.h"
#include "definition/expressions_p.h"
#include "definition/templates_p.h"

namespace tp::report {

DefinitionError::DefinitionError(Failure failure)
    : ErrorRecord("REPORT", 10, failure.problem, "report definition", failure.path),
      text_(failure.Text()) {
    Cause = std::move(failure);
}

const char* DefinitionError::what() const noexcept {
    return text_.c_str();
}

namespace {

namespace fs = std::filesystem;

// Paper sizes the page may name, in millimetres.
struct Paper {
    std::string_view name;
    double width, height;
};
constexpr Paper kPapers[] = {{"A3", 297, 420},        {"A4", 210, 297},
                             {"A5", 148, 210},        {"A6", 105, 148},
                             {"B5", 176, 250},        {"Letter", 215.9, 279.4},
                             {"Legal", 215.9, 355.6}, {"Executive", 184.15, 266.7}};

struct NamedColor {
    std::string_view name;
    Color color;
};
constexpr NamedColor kColors[] = {
    {"black", nRGB(0, 0, 0)},
    {"white", nRGB(255, 255, 255)},
    {"red", nRGB(255, 0, 0)},
    {"dark-red", nRGB(139, 0, 0)},
    {"green", nRGB(0, 128, 0)},
    {"dark-green", nRGB(0, 100, 0)},
    {"blue", nRGB(0, 0, 255)},
    {"navy", nRGB(0, 0, 128)},
    {"yellow", nRGB(255, 255, 0)},
    {"orange", nRGB(255, 165, 0)},
    {"grey", nRGB(128, 128, 128)},
    {"gray", nRGB(128, 128, 128)},
    {"light-grey", nRGB(211, 211, 211)},
    {"light-gray", nRGB(211, 211, 211)},
    {"silver", nRGB(192, 192, 192)},
    {"teal", nRGB(0, 128, 128)},
    {"maroon", nRGB(128, 0, 0)},
    {"purple", nRGB(128, 0, 128)},
};

std::string Joined(std::initializer_list<std::string_view> names) {
    std::string out;
    for (std::string_view n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// A name expressions can write: letters, digits and "_", not beginning with a digit, and none
// of the expression language's own words.
bool IsIdentifier(std::string_view s) {
    static const std::set<std::string_view> kWords = {
        "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
        "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
        "repeat",   "return", "then", "true", "until",  "while"};
    if (s.empty() || !(IsLetter(s[0]) || s[0] == '_') || kWords.count(s)) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return IsLetterOrDigit(c) || c == '_'; });
}

// The named parameters of a query (":region", "@from", "$to"), in the order they first stand,
// outside quotes and comments; "?" placeholders make `positional` true.
std::vector<std::string> QueryParameters(std::string_view sql, bool& positional) {
    std::vector<std::string> names;
    positional = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t end = sql.find(close, i + 1);
            i = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '?') {
            positional = true;
        } else if ((c == ':' || c == '@' || c == '$') && i + 1 < sql.size() &&
                   (IsLetter(sql[i + 1]) || sql[i + 1] == '_')) {
            size_t j = i + 1;
            while (j < sql.size() && (IsLetterOrDigit(sql[j]) || sql[j] == '_')) ++j;
            std::string name(sql.substr(i + 1, j - i - 1));
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
            i = j - 1;
        }
    }
    return names;
}

class Reader {
  public:
    Reader(std::string path, const LoadOptions& options)
        : path_(std::move(path)), options_(options) {
        const std::string dir = DirName(path_);
        def_.path = path_;
        def_.directory = dir.empty() ? "." : dir;
    }

    Definition Read(std::string_view text) {
        toml::table root;
        try {
            root = toml::parse(text, path_);
        } catch (const toml::parse_error& e) {
            throw DefinitionError(Failure::Parse(path_, e.source().begin.line,
                                                 e.source().begin.column,
                                                 std::string(e.description())));
        }
        Keys(root, "the definition",
             {"report", "page", "fonts", "pens", "data", "parameters", "columns", "groups",
              "totals", "items", "labels"});
        // Fonts first: columns, groups and items name them.
        if (auto* n = root.get("fonts")) ReadFonts(*n);
        if (auto* n = root.get("pens")) ReadPens(*n);
        if (auto* n = root.get("page")) ReadPage(Table(*n, "[page]"));
        if (auto* n = root.get("parameters")) ReadParameters(Table(*n, "[parameters]"));
        if (auto* n = root.get("data"))
            ReadData(Table(*n, "[data]"));
        else
            throw DefinitionError(Failure::Parse(
                path_, 1, 1, "the definition has no [data]: give its kind and path"));
        if (auto* n = root.get("columns")) ReadColumns(*n);
        if (auto* n = root.get("groups")) ReadGroups(*n);
        if (auto* n = root.get("totals")) ReadTotals(*n);
        if (auto* n = root.get("report")) ReadReport(Table(*n, "[report]"));
        if (auto* n = root.get("items")) ReadItems(*n);
        if (auto* n = root.get("labels")) ReadLabels(Table(*n, "[labels]"));
        CheckWhole(root);
        return std::move(def_);
    }

  private:
    // --- failures ---
    [[noreturn]] void Fail(const toml::node& node, const std::string& problem) const {
        const auto& b = node.source().begin;
        throw DefinitionError(Failure::Parse(path_, b.line, b.column, problem));
    }
    [[noreturn]] void Fail(const toml::key& key, const std::string& problem) const {
        const auto& b = key.source().begin;
        throw DefinitionError(Failure::Parse(path_, b.line, b.column, problem));
    }
    static Place PlaceOf(const toml::node& node) {
        return {static_cast<long>(node.source().begin.line),
                static_cast<long>(node.source().begin.column)};
    }

    void Keys(const toml::table& t, const std::string& where,
              std::initializer_list<std::string_view> known) const {
        for (auto&& [key, value] : t) {
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                Fail(key, "unknown key \"" + std::string(key.str()) + "\" in " + where +
                              " (known: " + Joined(known) + ")");
        }
    }

    // --- values ---
    const toml::table& Table(const toml::node& n, const std::string& what) const {
        if (auto* t = n.as_table()) return *t;
        Fail(n, what + " must be a table");
    }
    std::vector<const toml::table*> Tables(const toml::node& n, const std::string& what) const {
        std::vector<const toml::table*> out;
        const toml::array* a = n.as_array();
        if (!a) Fail(n, what + " must be an array of tables ([[...]])");
        for (auto&& e : *a) {
            if (!e.as_table()) Fail(e, what + " must hold tables");
            out.push_back(e.as_table());
        }
        return out;
    }
    std::string Text(const toml::node& n, const std::string& what) const {
        if (auto s = n.value<std::string>(); s && n.is_string()) return *s;
        Fail(n, what + " must be a text in quotes");
    }
    double Number(const toml::node& n, const std::string& what, double min, double max) const {
        if (!n.is_number()) Fail(n, what + " must be a number");
        const double v = *n.value<double>();
        if (!std::isfinite(v) || v < min || v > max)
            Fail(n, what + " must be from " + NumberText(min) + " to " + NumberText(max));
        return v;
    }
    int Integer(const toml::node& n, const std::string& what, int min, int max) const {
        if (!n.is_integer()) Fail(n, what + " must be a whole number");
        const int64_t v = *n.value<int64_t>();
        if (v < min || v > max)
            Fail(n, what + " must be from " + std::to_string(min) + " to " + std::to_string(max));
        return static_cast<int>(v);
    }
    bool Flag(const toml::node& n, const std::string& what) const {
        if (!n.is_boolean()) Fail(n, what + " must be true or false");
        return *n.value<bool>();
    }
    std::string Choice(const toml::node& n, const std::string& what,
                       std::initializer_list<std::string_view> choices) const {
        const std::string s = Text(n, what);
        if (std::find(choices.begin(), choices.end(), s) == choices.end())
            Fail(n, what + " is one of " + Joined(choices) + ", not \"" + EscapeControls(s) + "\"");
        return s;
    }
    // A length: a number of millimetres, or a text with its unit: "12mm", "1.5cm", "0.5in",
    // "10pt". In centimetres.
    double Length(const toml::node& n, const std::string& what, double maxCm = 500) const {
        double cm = 0;
        if (n.is_number()) {
            cm = *n.value<double>() / 10;
        } else if (n.is_string()) {
            const std::string s = Trim(*n.value<std::string>(), " ");
            struct Unit {
                std::string_view name;
                double cm;
            };
            static constexpr Unit kUnits[] = {
                {"mm", 0.1}, {"cm", 1}, {"in", 2.54}, {"pt", 2.54 / 72}};
            bool found = false;
            for (const Unit& u : kUnits) {
                if (!s.ends_with(u.name)) continue;
                const std::string number = Trim(s.substr(0, s.size() - u.name.size()), " ");
                if (number.empty() ||
                    number.find_first_not_of("0123456789.") != std::string::npos ||
                    std::count(number.begin(), number.end(), '.') > 1)
                    break;
                cm = ReadNumber(number) * u.cm;
                found = true;
                break;
            }
            if (!found)
                Fail(n, what +
                            " is a length: a number of millimetres or a text such as \"12mm\", "
                            "\"1.5cm\", \"0.5in\", \"10pt\", not \"" +
                            EscapeControls(s) + "\"");
        } else {
            Fail(n, what + " is a length: a number of millimetres or a text such as \"12mm\"");
        }
        if (!std::isfinite(cm) || cm < 0 || cm > maxCm) Fail(n, what + " is out of range");
        return cm;
    }
    Color ColorOf(const toml::node& n, const std::string& what) const {
        const std::string s = Lower(Text(n, what));
        for (const NamedColor& c : kColors)
            if (s == c.name) return c.color;
        auto hex = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        };
        if (s.size() == 7 && s[0] == '#' &&
            std::all_of(s.begin() + 1, s.end(), [&](char c) { return hex(c) >= 0; }))
            return nRGB(hex(s[1]) * 16 + hex(s[2]), hex(s[3]) * 16 + hex(s[4]),
                        hex(s[5]) * 16 + hex(s[6]));
        Fail(n, what + " is a colour as \"#RRGGBB\" or a name (black, red, grey ...), not \"" +
                    EscapeControls(s) + "\"");
    }
    Template TemplateOf(const toml::node& n, const std::string& what) const {
        Template t{Text(n, what), PlaceOf(n)};
        if (auto problem = TemplateProblem(t, path_)) throw DefinitionError(*problem);
        return t;
    }
    // One text or an array of texts: lines.
    std::vector<Template> Lines(const toml::node& n, const std::string& what) const {
        std::vector<Template> lines;
        if (auto* a = n.as_array()) {
            for (auto&& e : *a) lines.push_back(TemplateOf(e, what));
        } else {
            lines.push_back(TemplateOf(n, what));
        }
        return lines;
    }
    Expression ExpressionOf(const toml::node& n, const std::string& what) const {
        Expression e{Text(n, what), PlaceOf(n)};
        // The text stands after its opening quote.
        if (auto problem =
                ExpressionEngine::SyntaxProblem(e.text, path_, e.at.line, e.at.column + 1))
            throw DefinitionError(*problem);
        return e;
    }
    // A font: its place in [[fonts]] (from 1) or its name.
    int FontRef(const toml::node& n, const std::string& what) const {
        const int count = std::max<int>(1, static_cast<int>(def_.fonts.size()));
        if (n.is_integer()) return Integer(n, what, 1, count);
        const std::string name = Text(n, what);
        for (size_t i = 0; i < def_.fonts.size(); ++i)
            if (def_.fonts[i].name == name) return static_cast<int>(i) + 1;
        std::string names;
        for (const auto& f : def_.fonts)
            if (!f.name.empty()) names += (names.empty() ? "" : ", ") + f.name;
        Fail(n, what + ": no font is named \"" + EscapeControls(name) +
                    "\" (fonts: " + (names.empty() ? "none named" : names) + ")");
    }
    std::string Align(const toml::node& n, const std::string& what) const {
        const std::string a = Choice(n, what, {"left", "right", "center", "centre"});
        return a == "left" ? "LEFT" : a == "right" ? "RIGHT" : "CENTER";
    }
    // A file the definition names: inside its directory unless any path is allowed. `hint` ends
    // a refusal: where such a file may be named instead.
    std::string FileOf(const toml::node& n, const std::string& what,
                       const std::string& hint = {}) const {
        const std::string name = Text(n, what);
        if (name.empty()) Fail(n, what + " names no file");
        const fs::path p(name);
        if (!options_.allowAnyPath) {
            if (p.is_absolute())
                Fail(n, what + " \"" + EscapeControls(name) +
                            "\": a definition names its files relative to its own directory" +
                            hint);
            for (const auto& part : p)
                if (part == "..")
                    Fail(n, what + " \"" + EscapeControls(name) +
                                "\": a definition's files lie in its directory; \"..\" leaves it" +
                                hint);
        }
        const fs::path full = p.is_absolute() ? p : fs::path(def_.directory) / p;
        if (!options_.allowAnyPath) {
            // Not out through a link either.
            std::error_code ec;
            const fs::path real = fs::weakly_canonical(full, ec);
            const fs::path base = fs::weakly_canonical(def_.directory, ec);
            const auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
            if (!ec && b != base.end())
                Fail(n, what + " \"" + EscapeControls(name) +
                            "\" leads out of the definition's directory" + hint);
        }
        return full.lexically_normal().string();
    }

    // --- sections ---
    void ReadFonts(const toml::node& n) {
        for (const toml::table* t : Tables(n, "[[fonts]]")) {
            Keys(*t, "[[fonts]]", {"name", "face", "size", "bold", "italic", "underline", "color"});
            FontSpec f;
            if (auto* v = t->get("name")) f.name = Text(*v, "a font's name");
            if (auto* v = t->get("face")) f.face = Text(*v, "a font's face");
            if (auto* v = t->get("size")) f.size = Number(*v, "a font's size", 3, 200);
            if (auto* v = t->get("bold")) f.bold = Flag(*v, "bold");
            if (auto* v = t->get("italic")) f.italic = Flag(*v, "italic");
            if (auto* v = t->get("underline")) f.underline = Flag(*v, "underline");
            if (auto* v = t->get("color")) f.color = ColorOf(*v, "a font's color");
            def_.fonts.push_back(std::move(f));
        }
    }
    void ReadPens(const toml::node& n) {
        for (const toml::table* t : Tables(n, "[[pens]]")) {
            Keys(*t, "[[pens]]", {"width", "style", "color"});
            PenSpec p;
            if (auto* v = t->get("width")) p.width = Number(*v, "a pen's width", 0, 20);
            if (auto* v = t->get("style")) {
                const std::string s = Choice(*v, "a pen's style",
                                             {"solid", "dash", "dot", "dash-dot", "dash-dot-dot"});
                p.style = s == "solid"      ? 0
                          : s == "dash"     ? 1
                          : s == "dot"      ? 2
                          : s == "dash-dot" ? 3
                                            : 4;
            }
            if (auto* v = t->get("color")) p.color = ColorOf(*v, "a pen's color");
            def_.pens.push_back(p);
        }
    }
    void ReadPage(const toml::table& t) {
        Keys(t, "[page]", {"paper", "orientation", "margins", "shading"});
        if (auto* v = t.get("paper")) {
            def_.page.paper = Text(*v, "the paper");
            if (!PaperMillimetres(def_.page.paper))
                Fail(*v,
                     "the paper is A3, A4, A5, A6, B5, Letter, Legal, Executive or a size as "
                     "\"210x297mm\", not \"" +
                         EscapeControls(def_.page.paper) + "\"");
        }
        if (auto* v = t.get("orientation"))
            def_.page.landscape =
                Choice(*v, "the orientation", {"portrait", "landscape"}) == "landscape";
        if (auto* v = t.get("margins")) {
            const toml::table& m = Table(*v, "margins");
            Keys(m, "margins", {"left", "right", "top", "bottom"});
            if (auto* x = m.get("left")) def_.page.left = Length(*x, "the left margin", 50);
            if (auto* x = m.get("right")) def_.page.right = Length(*x, "the right margin", 50);
            if (auto* x = m.get("top")) def_.page.top = Length(*x, "the top margin", 50);
            if (auto* x = m.get("bottom")) def_.page.bottom = Length(*x, "the bottom margin", 50);
        }
        if (auto* v = t.get("shading")) def_.page.shading = ColorOf(*v, "the shading");
    }
    void ReadParameters(const toml::table& t) {
        for (auto&& [key, node] : t) {
            ParameterSpec p;
            p.name = std::string(key.str());
            p.at = {static_cast<long>(key.source().begin.line),
                    static_cast<long>(key.source().begin.column)};
            if (!IsIdentifier(p.name))
                Fail(key,
                     "a parameter's name is a word of letters, digits and \"_\" that is none of "
                     "the expression language's own words (and, end, until ...), not \"" +
                         EscapeControls(p.name) + "\"");
            if (const toml::table* spec = node.as_table()) {
                Keys(*spec, "[parameters." + p.name + "]", {"type", "default"});
                if (auto* v = spec->get("type")) {
                    const std::string type =
                        Choice(*v, "a parameter's type", {"text", "number", "date", "flag"});
                    p.type = type == "text"     ? ParameterSpec::Type::Text
                             : type == "number" ? ParameterSpec::Type::Number
                             : type == "date"   ? ParameterSpec::Type::Date
                                                : ParameterSpec::Type::Flag;
                }
                if (auto* v = spec->get("default")) p.defaultValue = Plain(*v, p);
            } else {
                // name = value: a parameter of the value's type with that default.
                p.type = node.is_number()    ? ParameterSpec::Type::Number
                         : node.is_boolean() ? ParameterSpec::Type::Flag
                         : node.is_date()    ? ParameterSpec::Type::Date
                                             : ParameterSpec::Type::Text;
                p.defaultValue = Plain(node, p);
            }
            def_.parameters.push_back(std::move(p));
        }
    }
    // A parameter's default as the text a user would give.
    std::string Plain(const toml::node& n, const ParameterSpec& p) const {
        if (n.is_string()) return *n.value<std::string>();
        if (n.is_integer()) return std::to_string(*n.value<int64_t>());
        if (n.is_floating_point()) return NumberText(*n.value<double>());
        if (n.is_boolean()) return *n.value<bool>() ? "true" : "false";
        if (n.is_date()) {
            std::ostringstream s;
            s << *n.as_date();
            return s.str();
        }
        Fail(n, "the default of parameter \"" + p.name + "\" must be a text, number, date or flag");
    }
    void ReadData(const toml::table& t) {
        DataSpec& d = def_.data;
        d.at = PlaceOf(t);
        const toml::node* kind = t.get("kind");
        if (!kind) Fail(t, "[data] needs its kind: csv, sqlite, db or json");
        d.kind = Choice(*kind, "the data's kind", {"csv", "sqlite", "db", "json"});
        if (d.kind == "csv")
            Keys(t, "[data] of kind csv",
                 {"kind", "path", "encoding", "delimiter", "sort", "filter"});
        else if (d.kind == "sqlite")
            Keys(t, "[data] of kind sqlite", {"kind", "path", "query", "bind", "filter"});
        else if (d.kind == "db")
            Keys(t, "[data] of kind db",
                 {"kind", "url", "query", "bind", "password_file", "filter"});
        else
            Keys(t, "[data] of kind json", {"kind", "path", "records", "unnest", "sort", "filter"});
        const char* where = d.kind == "db" ? "url" : "path";
        const toml::node* path = t.get(where);
        if (!path) Fail(t, "[data] of kind " + d.kind + " needs its " + where);
        d.pathAt = PlaceOf(*path);
        if (d.kind == "db") {
            d.path = Text(*path, "the url");
        } else {
            d.path = Text(*path, "the data's path");
            d.file = d.path == "-" || options_.dataGivenElsewhere
                         ? d.path
                         : FileOf(*path, "the data's path",
                                  " (data elsewhere is named when the definition is "
                                  "run: tagprint report --" +
                                      d.kind + " FILE)");
        }
        if (auto* v = t.get("encoding")) d.encoding = Text(*v, "the encoding");
        if (auto* v = t.get("records")) d.records = Text(*v, "where the records stand");
        if (auto* v = t.get("unnest")) d.unnest = Text(*v, "the field to unnest");
        if (auto* v = t.get("password_file")) d.passwordFile = FileOf(*v, "the password file");
        if (auto* v = t.get("delimiter")) {
            const std::string s = Text(*v, "the delimiter");
            if (s == "tab" || s == "\\t")
                d.delimiter = '\t';
            else if (s.size() == 1 && s != "\"" && s != "\n" && s != "\r")
                d.delimiter = s[0];
            else
                Fail(*v, "the delimiter is one character or \"tab\"");
        }
        if (auto* v = t.get("sort")) {
            std::vector<std::string> fields;
            const toml::array* a = v->as_array();
            if (!a) Fail(*v, "sort is an array of field names");
            for (auto&& e : *a) fields.push_back(Text(e, "a field to sort by"));
            d.sort = fields;
        }
        if (auto* v = t.get("filter")) d.filter = ExpressionOf(*v, "the filter");
        if (d.kind == "sqlite" || d.kind == "db") {
            const toml::node* q = t.get("query");
            if (!q) Fail(t, "[data] of kind " + d.kind + " needs its query");
            d.query = Text(*q, "the query");
            bool positional = false;
            const std::vector<std::string> named = QueryParameters(d.query, positional);
            if (auto* v = t.get("bind")) {
                const toml::array* a = v->as_array();
                if (!a) Fail(*v, "bind is an array of parameter names");
                for (auto&& e : *a) {
                    const std::string name = Text(e, "a parameter to bind");
                    if (!HasParameter(name))
                        Fail(e, "bind names the parameter \"" + EscapeControls(name) +
                                    "\", which [parameters] does not declare");
                    d.bind.push_back(name);
                }
                if (!named.empty())
                    Fail(*v,
                         "the query names its parameters (:" + named.front() + "): leave bind out");
            } else if (positional) {
                Fail(*q,
                     "the query's \"?\" placeholders need bind = [...] naming the parameters "
                     "in order, or name them in the query (:region)");
            } else {
                for (const auto& name : named) {
                    if (!HasParameter(name))
                        Fail(*q, "the query names the parameter :" + name +
                                     ", which [parameters] does not declare");
                    d.bind.push_back(name);
                }
            }
        }
    }
    bool HasParameter(const std::string& name) const {
        return std::any_of(def_.parameters.begin(), def_.parameters.end(),
                           [&](const ParameterSpec& p) { return p.name == name; });
    }
    std::optional<TotalKind> Total(const toml::node& n) const {
        const std::string t =
            Choice(n, "a total", {"sum", "count", "average", "min", "max", "none"});
        if (t == "none") return std::nullopt;
        return t == "sum"       ? TotalKind::Sum
               : t == "count"   ? TotalKind::Count
               : t == "average" ? TotalKind::Average
               : t == "min"     ? TotalKind::Min
                                : TotalKind::Max;
    }
    void ReadColumns(const toml::node& n) {
        for (const toml::table* t : Tables(n, "[[columns]]")) {
            Keys(*t, "[[columns]]",
                 {"field", "expression", "text", "lines", "name", "title", "type", "width",
                  "picture", "align", "font", "total", "total_picture", "total_when", "shade",
                  "grid", "pen", "styles"});
            ColumnSpec c;
            c.at = PlaceOf(*t);
            int sources = 0;
            if (auto* v = t->get("field")) {
                c.field = Text(*v, "a column's field");
                c.fieldAt = PlaceOf(*v);
                ++sources;
            }
            if (auto* v = t->get("expression")) {
                c.expression = ExpressionOf(*v, "a column's expression");
                ++sources;
            }
            if (auto* v = t->get("text")) {
                c.lines = {TemplateOf(*v, "a column's text")};
                ++sources;
            }
            if (auto* v = t->get("lines")) {
                c.lines = Lines(*v, "a column's lines");
                ++sources;
            }
            if (sources != 1) Fail(*t, "a column takes one of field, expression, text or lines");
            c.name = c.field;
            if (auto* v = t->get("name")) c.name = Text(*v, "a column's name");
            if (auto* v = t->get("title")) {
                c.title = Lines(*v, "a column's title");
                c.titleGiven = true;
            }
            if (auto* v = t->get("type"))
                c.numeric = Choice(*v, "a column's type", {"text", "number"}) == "number";
            if (auto* v = t->get("width")) {
                if (v->is_number())
                    c.chars = Number(*v, "a column's width in characters", 1, 500);
                else
                    c.widthCm = Length(*v, "a column's width", 200);
            }
            if (auto* v = t->get("picture")) c.picture = Text(*v, "a column's picture");
            if (auto* v = t->get("align")) c.align = Align(*v, "a column's alignment");
            if (auto* v = t->get("font")) c.font = FontRef(*v, "a column's font");
            if (auto* v = t->get("total")) c.total = Total(*v);
            if (auto* v = t->get("total_picture")) c.totalPicture = Text(*v, "a total's picture");
            if (auto* v = t->get("total_when")) c.totalWhen = ExpressionOf(*v, "total_when");
            if (auto* v = t->get("shade")) c.shade = Flag(*v, "shade");
            if (auto* v = t->get("grid")) c.grid = Flag(*v, "grid");
            if (auto* v = t->get("pen"))
                c.pen = Integer(*v, "a column's pen", 1,
                                std::max<int>(1, static_cast<int>(def_.pens.size())));
            if (auto* v = t->get("styles")) {
                for (const toml::table* s : Tables(*v, "[[columns.styles]]")) {
                    Keys(*s, "[[columns.styles]]", {"when", "font", "color", "shade"});
                    StyleSpec style;
                    const toml::node* when = s->get("when");
                    if (!when) Fail(*s, "a style needs its condition: when = \"...\"");
                    style.when = ExpressionOf(*when, "a style's condition");
                    if (auto* x = s->get("font")) style.font = FontRef(*x, "a style's font");
                    if (auto* x = s->get("color")) style.color = ColorOf(*x, "a style's color");
                    if (auto* x = s->get("shade")) style.shade = ColorOf(*x, "a style's shade");
                    c.styles.push_back(std::move(style));
                }
            }
            for (const auto& other : def_.columns)
                if (!c.name.empty() && other.name == c.name)
                    Fail(*t, "two columns are named \"" + c.name + "\": give one a name");
            def_.columns.push_back(std::move(c));
        }
    }
    void ReadGroups(const toml::node& n) {
        bool restarts = false;
        for (const toml::table* t : Tables(n, "[[groups]]")) {
            Keys(*t, "[[groups]]",
                 {"by", "expression", "name", "header", "footer", "font", "new_page",
                  "restart_pages", "keep_with_first", "header_space", "footer_space"});
            GroupSpec g;
            g.at = PlaceOf(*t);
            const toml::node* by = t->get("by");
            const toml::node* expression = t->get("expression");
            if ((by != nullptr) == (expression != nullptr))
                Fail(*t, "a group breaks on a field (by) or an expression, one of them");
            if (by) {
                g.field = Text(*by, "a group's field");
                if (g.field.empty()) Fail(*by, "a group's field (by) names no field");
                g.fieldAt = PlaceOf(*by);
            }
            if (expression) g.expression = ExpressionOf(*expression, "a group's expression");
            g.name = g.field;
            if (auto* v = t->get("name")) g.name = Text(*v, "a group's name");
            if (auto* v = t->get("header")) g.header = TemplateOf(*v, "a group's header");
            if (auto* v = t->get("footer")) g.footer = TemplateOf(*v, "a group's footer");
            if (auto* v = t->get("font")) g.font = FontRef(*v, "a group's font");
            if (auto* v = t->get("new_page")) g.newPage = Flag(*v, "new_page");
            if (auto* v = t->get("restart_pages")) {
                g.restartPages = Flag(*v, "restart_pages");
                if (g.restartPages && restarts)
                    Fail(*v, "only one group numbers its pages from 1 (restart_pages)");
                restarts = restarts || g.restartPages;
            }
            if (auto* v = t->get("keep_with_first")) g.keep = Flag(*v, "keep_with_first");
            if (auto* v = t->get("header_space")) g.headerSpace = Length(*v, "header_space", 100);
            if (auto* v = t->get("footer_space")) g.footerSpace = Length(*v, "footer_space", 100);
            def_.groups.push_back(std::move(g));
        }
    }
    // A group named by its name, its field or its number (from 1).
    int GroupRef(const toml::node& n, const std::string& what) const {
        const int count = static_cast<int>(def_.groups.size());
        if (count == 0) Fail(n, what + ": the definition has no [[groups]]");
        if (n.is_integer()) return Integer(n, what, 1, count);
        const std::string name = Text(n, what);
        for (int i = 0; i < count; ++i)
            if (def_.groups[static_cast<size_t>(i)].name == name) return i + 1;
        std::string names;
        for (const auto& g : def_.groups) names += (names.empty() ? "" : ", ") + g.name;
        Fail(n,
             what + ": no group is named \"" + EscapeControls(name) + "\" (groups: " + names + ")");
    }
    void ReadTotals(const toml::node& n) {
        for (const toml::table* t : Tables(n, "[[totals]]")) {
            Keys(*t, "[[totals]]", {"name", "expression", "when", "kind", "group"});
            TotalSpec total;
            total.at = PlaceOf(*t);
            const toml::node* name = t->get("name");
            const toml::node* expression = t->get("expression");
            if (!name || !expression) Fail(*t, "a total needs its name and its expression");
            total.name = Text(*name, "a total's name");
            if (!IsIdentifier(total.name))
                Fail(*name, "a total's name is a word of letters, digits and \"_\"");
            for (const auto& c : def_.columns)
                if (c.name == total.name)
                    Fail(*name, "a column is named \"" + total.name + "\" too");
            for (const auto& other : def_.totals)
                if (other.name == total.name)
                    Fail(*name, "two totals are named \"" + total.name + "\"");
            total.expression = ExpressionOf(*expression, "a total's expression");
            if (auto* v = t->get("when")) total.when = ExpressionOf(*v, "a total's condition");
            if (auto* v = t->get("kind")) {
                const auto kind = Total(*v);
                if (!kind) Fail(*v, "a total's kind is sum, count, average, min or max");
                total.kind = *kind;
            }
            if (auto* v = t->get("group")) {
                total.groupIndex = GroupRef(*v, "a total's group");
                total.group = def_.groups[static_cast<size_t>(total.groupIndex - 1)].name;
            }
            def_.totals.push_back(std::move(total));
        }
    }
    void ReadReport(const toml::table& t) {
        Keys(t, "[report]", {"name",        "title",        "header",           "footer",
                             "title_align", "header_align", "footer_align",     "summary",
                             "fit_page",    "cells",        "separator",        "double_space",
                             "page_totals", "page_total",   "grand_total",      "brought_forward",
                             "carry_group", "date_format",  "first_page_space", "rules"});
        ReportSpec& r = def_.report;
        if (auto* v = t.get("name")) r.name = Text(*v, "the report's name");
        if (auto* v = t.get("title")) r.title = Lines(*v, "the title");
        if (auto* v = t.get("header")) r.header = Lines(*v, "the header");
        if (auto* v = t.get("footer")) {
            r.footer = std::vector<Template>();
            if (!(v->is_array() && v->as_array()->empty())) r.footer = Lines(*v, "the footer");
        }
        if (auto* v = t.get("title_align")) r.titleAlign = Align(*v, "title_align");
        if (auto* v = t.get("header_align")) r.headerAlign = Align(*v, "header_align");
        if (auto* v = t.get("footer_align")) r.footerAlign = Align(*v, "footer_align");
        if (auto* v = t.get("summary")) r.summary = Flag(*v, "summary");
        if (auto* v = t.get("fit_page")) r.fitPage = Flag(*v, "fit_page");
        if (auto* v = t.get("cells")) r.cells = Flag(*v, "cells");
        if (auto* v = t.get("separator")) r.separator = Flag(*v, "separator");
        if (auto* v = t.get("double_space")) r.doubleSpace = Flag(*v, "double_space");
        if (auto* v = t.get("page_totals")) r.pageTotals = Flag(*v, "page_totals");
        if (auto* v = t.get("page_total")) r.pageTotal = Text(*v, "page_total");
        if (auto* v = t.get("grand_total")) r.grandTotal = Text(*v, "grand_total");
        if (auto* v = t.get("brought_forward")) r.broughtForward = Text(*v, "brought_forward");
        if (auto* v = t.get("carry_group")) {
            r.carryGroup = def_.groups[static_cast<size_t>(GroupRef(*v, "carry_group") - 1)].name;
        }
        if (auto* v = t.get("date_format")) r.dateFormat = Text(*v, "date_format");
        if (auto* v = t.get("rules")) {
            const toml::table& rules = Table(*v, "rules");
            Keys(rules, "rules", {"above_titles", "below_titles", "totals", "groups", "join"});
            auto style = [&](const char* key, std::optional<int>& into) {
                if (auto* x = rules.get(key))
                    into = static_cast<int>(
                        std::string("nsd").find(Choice(*x, key, {"none", "single", "double"})[0]));
            };
            style("above_titles", r.rules.aboveTitles);
            style("below_titles", r.rules.belowTitles);
            style("totals", r.rules.totals);
            style("groups", r.rules.groups);
            if (auto* x = rules.get("join")) r.rules.join = Flag(*x, "join");
        }
        if (auto* v = t.get("first_page_space"))
            r.firstPageSpace = Length(*v, "first_page_space", 100);
    }
    void ReadItems(const toml::node& n) {
        for (const toml::table* t : Tables(n, "[[items]]")) {
            ItemSpec item;
            item.at = PlaceOf(*t);
            const toml::node* kind = t->get("kind");
            if (!kind) Fail(*t, "an item needs its kind: text, image, box, line, shade or barcode");
            const std::string k = Choice(*kind, "an item's kind",
                                         {"text", "image", "box", "line", "shade", "barcode"});
            item.kind = k == "text"    ? TRPlaced::Kind::Text
                        : k == "image" ? TRPlaced::Kind::Image
                        : k == "box"   ? TRPlaced::Kind::Box
                        : k == "line"  ? TRPlaced::Kind::Line
                        : k == "shade" ? TRPlaced::Kind::Shade
                                       : TRPlaced::Kind::Barcode;
            std::initializer_list<std::string_view> common = {
                "kind", "on", "group", "position", "left", "top", "width", "height", "when"};
            std::vector<std::string_view> known(common);
            auto allow = [&](std::initializer_list<std::string_view> more) {
                known.insert(known.end(), more);
            };
            if (k == "text") allow({"text", "font", "color", "align"});
            if (k == "image") allow({"image"});
            if (k == "box") allow({"pen", "fill"});
            if (k == "line") allow({"pen"});
            if (k == "shade") allow({"fill"});
            if (k == "barcode")
                allow({"symbology", "data", "show_text", "font", "color", "payment"});
            for (auto&& [key, value] : *t)
                if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
                    std::string list;
                    for (auto name : known) list += (list.empty() ? "" : ", ") + std::string(name);
                    Fail(key, "unknown key \"" + std::string(key.str()) + "\" in an item of kind " +
                                  k + " (known: " + list + ")");
                }
            if (auto* v = t->get("on")) {
                const std::string on = Choice(*v, "an item's moment",
                                              {"every-page", "first-page", "last-page",
                                               "group-header", "group-footer", "record"});
                item.on = on == "every-page"     ? TRPlaced::When::EveryPage
                          : on == "first-page"   ? TRPlaced::When::FirstPage
                          : on == "last-page"    ? TRPlaced::When::LastPage
                          : on == "group-header" ? TRPlaced::When::GroupHeader
                          : on == "group-footer" ? TRPlaced::When::GroupFooter
                                                 : TRPlaced::When::Record;
            }
            const bool groupBand =
                item.on == TRPlaced::When::GroupHeader || item.on == TRPlaced::When::GroupFooter;
            if (auto* v = t->get("group")) {
                if (!groupBand) Fail(*v, "group goes with items on group-header or group-footer");
                item.groupIndex = GroupRef(*v, "an item's group");
            } else if (groupBand) {
                if (def_.groups.empty()) Fail(*t, "an item on a group's band needs [[groups]]");
                item.groupIndex = static_cast<int>(def_.groups.size());  // the innermost
            }
            if (item.groupIndex > 0)
                item.group = def_.groups[static_cast<size_t>(item.groupIndex - 1)].name;
            if (auto* v = t->get("position")) {
                item.onPage = Choice(*v, "an item's position", {"band", "page"}) == "page";
                if (item.on != TRPlaced::When::GroupHeader &&
                    item.on != TRPlaced::When::GroupFooter && item.on != TRPlaced::When::Record)
                    Fail(
                        *v,
                        "position goes with items on a band: group-header, group-footer or record");
            }
            if (auto* v = t->get("left")) item.left = Length(*v, "an item's left");
            if (auto* v = t->get("top")) item.top = Length(*v, "an item's top");
            if (auto* v = t->get("width")) item.width = Length(*v, "an item's width");
            if (auto* v = t->get("height")) item.height = Length(*v, "an item's height");
            if (auto* v = t->get("when")) item.when = ExpressionOf(*v, "an item's condition");
            if (auto* v = t->get("text"))
                item.text = TemplateOf(*v, "an item's text");
            else if (k == "text")
                Fail(*t, "a text item needs its text");
            if (auto* v = t->get("font")) item.font = FontRef(*v, "an item's font");
            if (auto* v = t->get("color")) item.color = ColorOf(*v, "an item's color");
            if (auto* v = t->get("align")) {
                const std::string a = Align(*v, "an item's alignment");
                item.align = a == "LEFT" ? 1 : a == "RIGHT" ? 2 : 3;
            }
            if (auto* v = t->get("pen"))
                item.pen = Integer(*v, "an item's pen", 1,
                                   std::max<int>(1, static_cast<int>(def_.pens.size())));
            if (auto* v = t->get("fill")) item.fill = ColorOf(*v, "an item's fill");
            if (k == "image") {
                const toml::node* image = t->get("image");
                if (!image) Fail(*t, "an image item needs its image");
                item.image = Text(*image, "an image");
                item.imageFile = FileOf(*image, "the image");
                QImageReader reader(QFile::decodeName(QByteArray::fromStdString(item.imageFile)));
                if (!QFile::exists(QFile::decodeName(QByteArray::fromStdString(item.imageFile))))
                    Fail(*image, "the image \"" + EscapeControls(item.image) + "\" is not there (" +
                                     item.imageFile + ")");
                if (!reader.canRead())
                    Fail(*image, "the image \"" + EscapeControls(item.image) +
                                     "\" cannot be read: " + reader.errorString().toStdString());
            }
            if (k == "barcode") ReadBarcode(*t, item);
            def_.items.push_back(std::move(item));
        }
    }
    void ReadBarcode(const toml::table& t, ItemSpec& item) {
        const toml::node* symbology = t.get("symbology");
        if (!symbology) Fail(t, "a barcode needs its symbology: " + SymbologyNames());
        const std::string name = Text(*symbology, "a symbology");
        const auto s = SymbologyNamed(name);
        if (!s)
            Fail(*symbology, "the symbology is one of " + SymbologyNames() + ", not \"" +
                                 EscapeControls(name) + "\"");
        item.symbology = *s;
        if (auto* v = t.get("show_text")) item.showText = Flag(*v, "show_text");
        const bool payment = *s == Symbology::Epc || *s == Symbology::SwissQr;
        if (payment) {
            if (t.get("data"))
                Fail(*t.get("data"), "a payment code is made of its payment = {...}, not data");
            const toml::node* p = t.get("payment");
            if (!p) Fail(t, "an " + name + " code needs its payment = { ... }");
            const toml::table& fields = Table(*p, "payment");
            if (*s == Symbology::Epc) {
                Keys(fields, "an EPC payment",
                     {"name", "iban", "bic", "amount", "reference", "text"});
                for (const char* needed : {"name", "iban"})
                    if (!fields.get(needed))
                        Fail(fields, std::string("an EPC payment needs its ") + needed);
            } else {
                Keys(fields, "a Swiss QR-bill payment",
                     {"iban", "creditor", "amount", "currency", "debtor", "reference", "message"});
                for (const char* needed : {"iban", "creditor"})
                    if (!fields.get(needed))
                        Fail(fields, std::string("a Swiss QR-bill needs its ") + needed);
            }
            for (auto&& [key, value] : fields) {
                const std::string k(key.str());
                if (const toml::table* address = value.as_table()) {
                    if (*s != Symbology::SwissQr || (k != "creditor" && k != "debtor"))
                        Fail(key, k + " is a text");
                    Keys(*address, k, {"name", "street", "number", "postcode", "town", "country"});
                    for (auto&& [part, text] : *address)
                        item.payment[k + "." + std::string(part.str())] =
                            TemplateOf(text, k + "." + std::string(part.str()));
                } else {
                    if (k == "creditor" || k == "debtor")
                        Fail(key, k + " is an address: { name = ..., street = ..., number = ..., "
                                      "postcode = ..., town = ..., country = ... }");
                    item.payment[k] = TemplateOf(value, k);
                }
            }
        } else {
            if (t.get("payment"))
                Fail(*t.get("payment"), "payment goes with the epc and swiss-qr symbologies");
            const toml::node* data = t.get("data");
            if (!data) Fail(t, "a barcode needs its data");
            item.data = TemplateOf(*data, "a barcode's data");
        }
    }
    void ReadLabels(const toml::table& t) {
        Keys(t, "[labels]",
             {"across", "down", "width", "height", "left", "top", "gap_x", "gap_y", "padding"});
        LabelSpec l;
        const toml::node* width = t.get("width");
        const toml::node* height = t.get("height");
        if (!width || !height) Fail(t, "[labels] needs the width and height of a label");
        if (auto* v = t.get("across")) l.across = Integer(*v, "across", 1, 50);
        if (auto* v = t.get("down")) l.down = Integer(*v, "down", 1, 100);
        l.width = Length(*width, "a label's width", 100);
        l.height = Length(*height, "a label's height", 100);
        if (l.width <= 0 || l.height <= 0) Fail(t, "a label has a width and a height above 0");
        if (auto* v = t.get("left")) l.left = Length(*v, "the labels' left", 50);
        if (auto* v = t.get("top")) l.top = Length(*v, "the labels' top", 50);
        if (auto* v = t.get("gap_x")) l.gapX = Length(*v, "gap_x", 50);
        if (auto* v = t.get("gap_y")) l.gapY = Length(*v, "gap_y", 50);
        if (auto* v = t.get("padding")) l.padding = Length(*v, "padding", 10);
        def_.labels = l;
    }

    // What holds across the sections.
    void CheckWhole(const toml::table& root) {
        if (def_.columns.empty())
            Fail(root.get("columns") ? *root.get("columns") : static_cast<const toml::node&>(root),
                 "the definition has no [[columns]]: give at least one");
        if (def_.labels && !def_.groups.empty())
            Fail(*root.get("labels"), "a sheet of labels has no groups: leave out [[groups]]");
        if (def_.labels && root.get("report")) {
            const toml::table& r = *root.get("report")->as_table();
            for (const char* key : {"title", "header", "footer"})
                if (r.get(key))
                    Fail(*r.get(key), std::string("a sheet of labels prints no ") + key);
        }
    }

    std::string path_;
    LoadOptions options_;
    Definition def_;
};

}  // namespace

std::optional<std::pair<double, double>> PaperMillimetres(std::string_view paper) {
    const std::string lower = Lower(std::string(paper));
    for (const Paper& p : kPapers)
        if (lower == Lower(std::string(p.name))) return std::pair{p.width, p.height};
    double w = 0, h = 0;
    char rest = 0;
    if (std::sscanf(lower.c_str(), "%lfx%lfmm%c", &w, &h, &rest) == 2 && w >= 10 && h >= 10 &&
        w <= 2000 && h <= 2000 && lower.ends_with("mm"))
        return std::pair{w, h};
    return std::nullopt;
}

Definition Parse(std::string_view text, const std::string& path, const LoadOptions& options) {
    return Reader(path, options).Read(text);
}

Definition Load(const std::string& path, const LoadOptions& options) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Failure f;
        f.path = path;
        f.step = Failure::Step::Read;
        f.error = errno;
        throw DefinitionError(f);
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        Failure f;
        f.path = path;
        f.error = errno;
        throw DefinitionError(f);
    }
    return Parse(text.str(), path, options);
}

}  // namespace tp::report
