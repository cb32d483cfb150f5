#pragma once

#include <memory>
#include <string>

#include "builder/table_report_p.h"
#include "command.h"
#include "definition/definition.h"
#include "job_options.h"

// tagprint report with a report definition: --definition FILE [--param name=value]..., and
// --print-definition, which writes the definition the table options make instead of printing.
namespace tp::cli {

// The options that make the table, which a definition describes itself.
void RefuseTableOptionsWithDefinition(const Options& options);

// A definition to print: read and checked, its source opened with the parameters (--csv or
// --sqlite name another file of the definition's kind), its paper and orientation made the
// job's unless the command line gives them. Definition errors are usage failures (exit 2)
// naming the file, line and column.
struct DefinitionRun {
    report::Definition definition;
    report::Parameters parameters;
    std::unique_ptr<RecordSource> source;
    std::string document;
};
DefinitionRun LoadDefinitionRun(const Options& options, JobSetUp& setup);

// The report of the definition on `device`.
std::shared_ptr<TReport> BuildDefinitionReport(const DefinitionRun& run,
                                               std::shared_ptr<ReportDevice> device);

// Writes to standard output the definition the table options describe (the table of `source`
// as `table` lays it out).
int PrintDefinition(const Options& options, RecordSource& source, const TableReportOptions& table);

// A definition that cannot be used, as the command's failure: exit 2 with its place.
[[noreturn]] void RefuseDefinition(const report::DefinitionError& e);

}  // namespace tp::cli
