// tagprint report --definition FILE and --print-definition.
#include "report_definitions.h"

#include <cstring>
#include <iostream>

#include "builder/table_report_p.h"
#include "core/text.h"
#include "printers/device_mode.h"
#include "report/rcolumn.h"
#include "report_devices/rfile.h"
#include "report_sources.h"

namespace tp::cli {

namespace {

// The options of the table a definition replaces.
constexpr const char* kTableOptions[] = {"columns",  "group",    "title",          "header",
                                         "footer",   "query",    "auto-landscape", "cells",
                                         "encoding", "delimiter"};

// An option's text in a definition's terms: the placeholders the table knows stay, "%p" and
// "%P" become {page} and {pages}, and every other brace is a brace (the table prints it).
std::string TemplateText(const std::string& text) {
    static const char* const kKept[] = {"{page}", "{pages}", "{date}", "{time}", "{file}"};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        bool kept = false;
        for (const char* p : kKept) {
            if (text.compare(i, std::strlen(p), p) == 0) {
                out += p;
                i += std::strlen(p) - 1;
                kept = true;
                break;
            }
        }
        if (kept) continue;
        const char c = text[i];
        if (c == '%' && i + 1 < text.size() &&
            (text[i + 1] == 'p' || text[i + 1] == 'P' || text[i + 1] == '%')) {
            out += text[i + 1] == 'p' ? "{page}" : text[i + 1] == 'P' ? "{pages}" : "%";
            ++i;
        } else if (c == '{' || c == '}') {
            out += std::string(2, c);
        } else {
            out += c;
        }
    }
    return out;
}

std::string DelimiterText(const std::string& given) {
    if (given == "tab" || given == "\\t") return "tab";
    if (given == "comma") return ",";
    if (given == "semicolon") return ";";
    if (given == "bar" || given == "pipe") return "|";
    return given;
}

std::string BaseWithoutExtension(const std::string& path) {
    std::string name = BaseName(path);
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? "report" : name;
}

}  // namespace

void RefuseDefinition(const report::DefinitionError& e) {
    throw Failure{e.what(), kExitUsage};
}

void RefuseTableOptionsWithDefinition(const Options& options) {
    for (const char* name : kTableOptions)
        if (options.has(name))
            throw Failure{"--" + std::string(name) +
                              " describes the options' table: a definition says it itself "
                              "(--print-definition writes the table's definition to start from)",
                          kExitUsage};
}

DefinitionRun LoadDefinitionRun(const Options& options, JobSetUp& setup) {
    RefuseTableOptionsWithDefinition(options);
    DefinitionRun run;
    try {
        report::LoadOptions load;
        for (const char* kind : {"csv", "sqlite", "json"})
            load.dataGivenElsewhere = load.dataGivenElsewhere || options.has(kind);
        run.definition = report::Load(options.value("definition"), load);
        report::DataSpec& data = run.definition.data;
        // Another file of the definition's kind, named on the command line (by the person
        // running it, so any path).
        for (const char* kind : {"csv", "sqlite", "json", "db"}) {
            if (!options.has(kind)) continue;
            if (data.kind != kind)
                throw Failure{"--" + std::string(kind) +
                                  " replaces the data of a definition of kind " + kind + "; " +
                                  options.value("definition") + " reads data of kind " + data.kind,
                              kExitUsage};
            data.path = data.file = options.value(kind);
        }
        // The options that go with a kind, each only with its own.
        struct KindOption {
            const char* option;
            const char* kind;
            std::string report::DataSpec::*field;
        };
        for (const KindOption& o :
             {KindOption{"password-file", "db", &report::DataSpec::passwordFile},
              KindOption{"json-records", "json", &report::DataSpec::records},
              KindOption{"json-unnest", "json", &report::DataSpec::unnest}}) {
            if (!options.has(o.option)) continue;
            if (data.kind != o.kind)
                throw Failure{"--" + std::string(o.option) + " goes with a definition of kind " +
                                  o.kind + "; " + options.value("definition") +
                                  " reads data of kind " + data.kind,
                              kExitUsage};
            data.*o.field = options.value(o.option);
        }
        for (const std::string& p : options.values("param")) {
            const size_t eq = p.find('=');
            if (eq == std::string::npos || eq == 0)
                throw Failure{"--param " + p + ": give a definition's parameter as NAME=VALUE",
                              kExitUsage};
            run.parameters[p.substr(0, eq)] = p.substr(eq + 1);
        }
        run.source = report::OpenSource(run.definition, run.parameters);
    } catch (const report::DefinitionError& e) {
        RefuseDefinition(e);
    }
    if (run.definition.data.kind == "db") {
        std::vector<std::string> groups;
        for (const auto& g : run.definition.groups)
            if (!g.field.empty()) groups.push_back(g.field);
        PrepareServerOrJsonGroups(*run.source, groups);
    }
    const report::PageSpec& page = run.definition.page;
    DeviceMode& mode = setup.defaults.devMode;
    if (!options.has("paper") && !page.paper.empty()) {
        const auto mm = report::PaperMillimetres(page.paper);
        if (!mm || !SetPaper(mode, NumberText(mm->first) + "x" + NumberText(mm->second) + "mm"))
            throw Failure{
                options.value("definition") + ": the paper " + page.paper + " cannot be used here",
                kExitUsage};
    }
    if (!options.has("landscape") && page.landscape) {
        setup.landscape = *page.landscape;
        mode.orientation = *page.landscape ? Orientation::Landscape : Orientation::Portrait;
    }
    run.document = run.definition.report.name.empty() ? BaseWithoutExtension(run.definition.path)
                                                      : run.definition.report.name;
    return run;
}

std::shared_ptr<TReport> BuildDefinitionReport(const DefinitionRun& run,
                                               std::shared_ptr<ReportDevice> device) {
    try {
        return report::Build(run.definition, *run.source, std::move(device), run.parameters);
    } catch (const report::DefinitionError& e) {
        RefuseDefinition(e);
    }
}

int PrintDefinition(const Options& options, RecordSource& source, const TableReportOptions& table) {
    if (options.has("definition"))
        throw Failure{
            "--print-definition writes the definition the table options make; "
            "--definition names one already written",
            kExitUsage};
    report::Definition def;
    def.report.name = table.document;
    if (!table.title.empty()) def.report.title = {{TemplateText(table.title), {}}};
    if (!table.header.empty()) def.report.header = {{TemplateText(table.header), {}}};
    if (table.footer) {
        def.report.footer = std::vector<report::Template>();
        if (!table.footer->empty()) def.report.footer->push_back({TemplateText(*table.footer), {}});
    }
    def.report.cells = table.cells;

    report::DataSpec& data = def.data;
    if (options.has("csv")) {
        data.kind = "csv";
        data.path = options.value("csv");
        data.encoding = options.value("encoding");
        if (options.has("delimiter"))
            data.delimiter = DelimiterText(options.value("delimiter")) == "tab"
                                 ? '\t'
                                 : DelimiterText(options.value("delimiter")).front();
    } else if (options.has("json")) {
        data.kind = "json";
        data.path = options.value("json");
        data.records = options.value("json-records");
        data.unnest = options.value("json-unnest");
    } else {
        data.kind = options.has("db") ? "db" : "sqlite";
        data.path = options.value(options.has("db") ? "db" : "sqlite");
        data.query = options.value("query");
        int n = 0;
        for (const std::string& value : options.values("param")) {
            report::ParameterSpec p;
            p.name = "param" + std::to_string(++n);
            p.defaultValue = value;
            def.parameters.push_back(p);
            data.bind.push_back(p.name);
        }
    }

    // Which columns the table totals, as it measures them from the data.
    auto measured = TableReport(source, table, TRFile::New("/dev/null"));
    const std::vector<ColumnChoice> choices =
        table.columns.empty() ? std::vector<ColumnChoice>() : table.columns;
    for (size_t k = 0; k < measured->aColumns.size(); ++k) {
        report::ColumnSpec c;
        const TRColumn& column = *measured->aColumns[k];
        c.field = k < choices.size() ? choices[k].field : source.FieldName(static_cast<int>(k) + 1);
        c.name = c.field;
        if (k < choices.size()) {
            const ColumnChoice& choice = choices[k];
            if (choice.kind) c.numeric = *choice.kind == ColumnKind::Number;
            if (choice.picture) c.picture = choice.picture;
        }
        if (column.lTotal) c.total = TotalKind::Sum;
        def.columns.push_back(std::move(c));
    }
    measured->End();
    for (const std::string& field : table.groups) {
        report::GroupSpec g;
        g.field = g.name = field;
        def.groups.push_back(std::move(g));
    }
    if (options.has("paper")) def.page.paper = options.value("paper");
    if (options.has("landscape")) def.page.landscape = true;

    std::cout
        << "# A report definition made by tagprint report --print-definition: the table the\n"
           "# options describe. tagprint report --definition FILE prints it; the keys are in\n"
           "# docs/report-definitions.md (installed with the examples in share/tagprint).\n"
        << report::Write(def);
    return 0;
}

}  // namespace tp::cli
