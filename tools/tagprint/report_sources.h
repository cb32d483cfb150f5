#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "sources/record_source.h"

// The record sources of `tagprint report` beside CSV files and SQLite databases: SQL servers
// named by a URL (--db) and JSON or JSON Lines files (--json). Their options, how they are
// opened, and what they need before the records are grouped.
namespace tp::cli {

// --db, --password-file, --json, --json-records, --json-unnest.
std::vector<OptionSpec> ServerAndJsonOptions();

// Whether the command line names one of these sources (then OpenServerOrJsonSource opens it).
bool UsesServerOrJson(const Options& options);
// Opens the source the options name; refuses options that do not go with it (exit status 2).
std::unique_ptr<RecordSource> OpenServerOrJsonSource(const Options& options);

// What the report calls its input ({file}, the document's name): the URL without a password, or
// the JSON file's name; "" when the options name neither.
std::string ServerOrJsonInput(const Options& options);

// Before a grouped report: a JSON file's records are sorted by the groups; a query's come in its
// own order, and a query without ORDER BY is named in a warning on stderr.
void PrepareServerOrJsonGroups(RecordSource& source, const std::vector<std::string>& groups);

}  // namespace tp::cli
