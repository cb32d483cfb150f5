#pragma once

#include <optional>
#include <string>

// Why a run cannot print on the printer it would take, said before the job starts: a job whose
// printer is missing would otherwise ask whether a printer is connected on Lpt1, which tells a
// user nothing of what is wrong.
namespace tp::cli {

// Why a run that names no printer has none: there is no printer at all, or the default printer
// (tagprint's own, else the spooler's) no longer exists. None when it has one.
std::optional<std::string> DefaultPrinterMissing();

}  // namespace tp::cli
