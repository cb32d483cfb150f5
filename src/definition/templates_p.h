#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "definition/definition.h"
#include "definition/expressions_p.h"

// The texts of a definition: literal text, placeholders the report fills ({page}, {pages},
// {date}, {time}, {file}, {group.page}, {group.pages}, {group.value}) and expressions between
// braces ("{Qty * Price}"); "{{" and "}}" are braces themselves.
namespace tp::report {

struct TemplatePart {
    enum class Kind {
        Literal,
        Page,
        Pages,  // the document's page count, which the device fills in when the document ends
        Date,
        Time,
        File,
        GroupPage,
        GroupPages,
        GroupValue,
        Expression
    };
    Kind kind = Kind::Literal;
    std::string text;     // a literal's text, an expression's source
    size_t at = 0;        // where in the template's text (bytes)
    int expression = -1;  // once compiled
};

struct CompiledTemplate {
    std::vector<TemplatePart> parts;
    bool Uses(TemplatePart::Kind kind) const;
    bool IsLiteral() const;  // nothing to fill in
};

// The pieces of a template, each expression's syntax checked; a brace that is not closed, an
// empty pair of braces or a bad expression is a failure naming its place in `path`.
CompiledTemplate SplitTemplate(const Template& t, const std::string& path);
std::optional<Failure> TemplateProblem(const Template& t, const std::string& path);
// The same with every expression compiled in `engine` against `names`.
CompiledTemplate CompileTemplate(const Template& t, const std::string& path,
                                 ExpressionEngine& engine, const ExpressionNames& names);
// The column in the file of byte `at` of a template's text (a string on one line of the file).
long TemplateColumn(const Template& t, size_t at);

}  // namespace tp::report
