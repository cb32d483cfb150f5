#include "table_choices.h"

#include "core/text.h"
#include "data/value.h"

namespace tp::cli {

std::vector<OptionSpec> TableChoiceOptions() {
    return {
        {{"--totals"},
         "FIELD,...|none|all",
         "the number columns that total: those named, none, or all (default: every number column "
         "whose name does not say that it identifies records: a name with a word such as id, "
         "code, key, port, year, month, day, zip, postcode, phone, version or serial, ending in "
         "no, nr or number, or holding \"#\"); a column's own word \"total\" in --columns does "
         "not go with it"},
        {{"--date-format"},
         "FORMAT",
         "dates in this format, made of YYYY or YY, MM and DD and what stands between them "
         "(\"DD.MM.YYYY\"; default: as written, 2038-01-19)"},
    };
}

void ReadTableChoices(const Options& options, TableReportOptions& table) {
    if (options.has("totals")) {
        const std::string given = Trim(options.value("totals"), " \t");
        if (given == "none") {
            table.totals = TotalsRule::None;
        } else if (given == "all") {
            table.totals = TotalsRule::All;
        } else {
            table.totals = TotalsRule::Listed;
            for (size_t from = 0; from <= given.size();) {
                size_t comma = given.find(',', from);
                if (comma == std::string::npos) comma = given.size();
                const std::string field = Trim(given.substr(from, comma - from), " \t");
                if (field.empty())
                    throw Failure{"--totals \"" + given +
                                      "\": give the fields that total, separated by commas, or "
                                      "none or all",
                                  kExitUsage};
                table.totalled.push_back(field);
                from = comma + 1;
            }
        }
    }
    if (options.has("date-format")) {
        const std::string format = options.value("date-format");
        if (format.find("YY") == std::string::npos || format.find("MM") == std::string::npos ||
            format.find("DD") == std::string::npos)
            throw Failure{"--date-format \"" + format +
                              "\": give YYYY or YY, MM and DD with what stands between them "
                              "(\"DD.MM.YYYY\")",
                          kExitUsage};
        SetDateFormat(format);
        table.isoDates = false;
    }
}

}  // namespace tp::cli
