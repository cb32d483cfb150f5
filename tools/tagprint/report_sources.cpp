#include "report_sources.h"

#include <iostream>

#include "data/value.h"
#include "sources/source_database.h"
#include "sources/source_json.h"

namespace tp::cli {

namespace {

std::string DatabaseName(const std::string& url) {
    std::string problem;
    const auto parsed = ParseDatabaseUrl(url, problem);
    if (!parsed) return "report";
    if (parsed->kind == DatabaseKind::Sqlite) return parsed->path;
    return parsed->database.empty() ? std::string("report") : parsed->database;
}

}  // namespace

std::vector<OptionSpec> ServerAndJsonOptions() {
    return {
        {{"--db"},
         "URL",
         "the database the --query reads: postgresql://user@host:port/database, "
         "mysql://user@host/database (or mariadb://), odbc:DSN or sqlite:FILE. The URL carries no "
         "password (refused): PostgreSQL reads it from ~/.pgpass, a service file or PGPASSWORD, "
         "MariaDB from ~/.my.cnf, ODBC from the data source, any of them from --password-file. "
         "The session is read-only and the query one statement that only reads"},
        {{"--password-file"},
         "FILE",
         "the database password: the first line of FILE (keep it readable by you only)",
         Completion::File},
        {{"--json"},
         "FILE",
         "a JSON file (an array of objects) or JSON Lines (one object a line); \"-\" reads "
         "standard input. Nested fields are named by their path: customer.name",
         Completion::File},
        {{"--json-records"},
         "PATH",
         "where the array of records stands in the file's top-level object (data.orders)"},
        {{"--json-unnest"},
         "FIELD",
         "each object of the records' array FIELD (an invoice's lines) becomes a record, with the "
         "fields of the record around it; group by the outer record's fields"},
    };
}

bool UsesServerOrJson(const Options& options) {
    return options.has("db") || options.has("json");
}

std::unique_ptr<RecordSource> OpenServerOrJsonSource(const Options& options) {
    const bool db = options.has("db");
    const bool json = options.has("json");
    if (db && json) throw Failure{"give either --db URL or --json FILE, not both", kExitUsage};
    if (options.has("csv") || options.has("sqlite"))
        throw Failure{"give one of --csv, --sqlite, --db and --json", kExitUsage};
    if (options.has("encoding") || options.has("delimiter"))
        throw Failure{"--encoding and --delimiter go with --csv", kExitUsage};
    if (json) {
        if (options.has("query") || options.has("param") || options.has("password-file"))
            throw Failure{"--query, --param and --password-file go with --db", kExitUsage};
        JsonOptions json;
        json.records = options.value("json-records");
        json.unnest = options.value("json-unnest");
        return OpenJsonSource(options.value("json"), json);
    }
    if (options.has("json-records") || options.has("json-unnest"))
        throw Failure{"--json-records and --json-unnest go with --json", kExitUsage};
    if (!options.has("query")) throw Failure{"--db needs --query SQL", kExitUsage};
    // A URL that cannot be used (one with a password above all) is a wrong command line.
    std::string problem;
    if (!ParseDatabaseUrl(options.value("db"), problem))
        throw Failure{"--db: " + problem, kExitUsage};
    ValueList params;
    for (const auto& p : options.values("param")) params.push_back(Value(p));
    DatabaseOptions connect;
    connect.passwordFile = options.value("password-file");
    auto source = OpenDatabaseSource(options.value("db"), options.value("query"), std::move(params),
                                     std::move(connect));
    // A server's dates print as the server writes them, year first.
    SetDateFormat("YYYY-MM-DD");
    return source;
}

std::string ServerOrJsonInput(const Options& options) {
    if (options.has("json")) return options.value("json");
    if (options.has("db")) return DatabaseName(options.value("db"));
    return {};
}

void PrepareServerOrJsonGroups(RecordSource& source, const std::vector<std::string>& groups) {
    if (groups.empty()) return;
    if (auto* json = dynamic_cast<JsonSource*>(&source)) json->SortBy(groups);
    if (auto* db = dynamic_cast<DatabaseSource*>(&source); db && !db->Ordered()) {
        std::string fields;
        for (const auto& g : groups) fields += (fields.empty() ? "" : ", ") + g;
        std::cerr << "tagprint report: warning: the query has no ORDER BY: a group prints its "
                     "records together only when the query sorts them (ORDER BY "
                  << fields << ")\n";
    }
}

}  // namespace tp::cli
