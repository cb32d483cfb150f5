#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/export.h"
#include "errors/error_report.h"

namespace tp {

// The data tables a program has open, as the error report lists them, and how to close them when
// the program ends through the error trap. The area that keeps the tables registers itself here
// when its first table opens; the error trap only asks, so it needs nothing of that area.
struct TP_EXPORT OpenTables {
    std::vector<std::string> drivers;                // the table drivers the program knows
    std::function<std::vector<ReportTable>()> list;  // the open tables, in the order of opening
    std::function<void()> closeAll;
};

TP_EXPORT void RegisterOpenTables(OpenTables tables);
// What was registered; empty functions when no table was ever opened.
TP_EXPORT const OpenTables& RegisteredOpenTables();

}  // namespace tp
