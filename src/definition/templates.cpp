#include <algorithm>

#include "core/text.h"
#include "definition/templates_p.h"

namespace tp::report {

namespace {

struct Placeholder {
    std::string_view name;
    TemplatePart::Kind kind;
};
constexpr Placeholder kPlaceholders[] = {
    {"page", TemplatePart::Kind::Page},
    {"pages", TemplatePart::Kind::Pages},
    {"date", TemplatePart::Kind::Date},
    {"time", TemplatePart::Kind::Time},
    {"file", TemplatePart::Kind::File},
    {"group.page", TemplatePart::Kind::GroupPage},
    {"group.pages", TemplatePart::Kind::GroupPages},
    {"group.value", TemplatePart::Kind::GroupValue},
};

// The place of an expression inside a template, for its messages.
struct Located {
    long line;
    long column;
};

Located Where(const Template& t, size_t at) {
    return {t.at.line, TemplateColumn(t, at)};
}

}  // namespace

long TemplateColumn(const Template& t, size_t at) {
    if (t.at.column == 0) return 0;
    // The text stands after its opening quote.
    return t.at.column + 1 +
           static_cast<long>(
               CharCount(std::string_view(t.text).substr(0, std::min(at, t.text.size()))));
}

bool CompiledTemplate::Uses(TemplatePart::Kind kind) const {
    return std::any_of(parts.begin(), parts.end(),
                       [kind](const TemplatePart& p) { return p.kind == kind; });
}

bool CompiledTemplate::IsLiteral() const {
    return std::all_of(parts.begin(), parts.end(),
                       [](const TemplatePart& p) { return p.kind == TemplatePart::Kind::Literal; });
}

CompiledTemplate SplitTemplate(const Template& t, const std::string& path) {
    CompiledTemplate out;
    const std::string& s = t.text;
    std::string literal;
    size_t literalAt = 0;
    auto flush = [&] {
        if (!literal.empty())
            out.parts.push_back({TemplatePart::Kind::Literal, literal, literalAt, -1});
        literal.clear();
    };
    auto fail = [&](size_t at, const std::string& why) {
        const Located w = Where(t, at);
        throw DefinitionError(Failure::Parse(path, w.line, w.column, why));
    };
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, 2, "{{") == 0 || s.compare(i, 2, "}}") == 0) {
            if (literal.empty()) literalAt = i;
            literal += s[i];
            i += 2;
            continue;
        }
        if (s[i] == '}') fail(i, "a \"}\" without its \"{\" (write \"}}\" for a brace)");
        if (s[i] != '{') {
            if (literal.empty()) literalAt = i;
            literal += s[i++];
            continue;
        }
        // An expression may hold braces of its own (a table), and strings with braces.
        size_t depth = 1, j = i + 1;
        char quote = 0;
        for (; j < s.size() && depth > 0; ++j) {
            const char c = s[j];
            if (quote) {
                if (c == '\\')
                    ++j;
                else if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                --depth;
            }
        }
        if (depth > 0) fail(i, "a \"{\" is not closed (write \"{{\" for a brace)");
        const std::string inside = s.substr(i + 1, j - i - 2);
        const std::string name = Trim(inside, " ");
        if (name.empty()) fail(i, "\"{}\" holds no placeholder and no expression");
        flush();
        TemplatePart part{TemplatePart::Kind::Expression, inside, i + 1, -1};
        for (const Placeholder& p : kPlaceholders)
            if (name == p.name) part = {p.kind, name, i, -1};
        if (part.kind == TemplatePart::Kind::Expression) {
            const Located w = Where(t, i + 1);
            if (auto problem = ExpressionEngine::SyntaxProblem(inside, path, w.line, w.column))
                throw DefinitionError(*problem);
        }
        out.parts.push_back(std::move(part));
        i = j;
    }
    flush();
    return out;
}

std::optional<Failure> TemplateProblem(const Template& t, const std::string& path) {
    try {
        SplitTemplate(t, path);
    } catch (const DefinitionError& e) {
        return e.Cause;
    }
    return std::nullopt;
}

CompiledTemplate CompileTemplate(const Template& t, const std::string& path,
                                 ExpressionEngine& engine, const ExpressionNames& names) {
    CompiledTemplate out = SplitTemplate(t, path);
    for (TemplatePart& part : out.parts) {
        if (part.kind != TemplatePart::Kind::Expression) continue;
        const Located w = Where(t, part.at);
        part.expression = engine.Compile(part.text, path, w.line, w.column, names);
    }
    return out;
}

}  // namespace tp::report
