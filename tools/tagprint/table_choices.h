#pragma once

#include <vector>

#include "builder/table_report_p.h"
#include "command.h"

// What `tagprint report` lets the user decide about a table's values beyond its columns: which
// number columns total and how dates print.
namespace tp::cli {

// --totals and --date-format.
std::vector<OptionSpec> TableChoiceOptions();

// Reads them into `table`; a date format asked for becomes the run's date format. Throws
// Failure (exit 2) for a value that says nothing usable.
void ReadTableChoices(const Options& options, TableReportOptions& table);

}  // namespace tp::cli
