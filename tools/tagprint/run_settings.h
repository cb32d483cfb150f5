#pragma once

#include <optional>
#include <string>

#include "command.h"
#include "tagtext/tag_print.h"

// The application settings a run prints with: the settings file it names, calibrated on first
// use, and the calibration that fits the printer the run prints on.
namespace tp::cli {

// The settings name of the run, from --name (default MyApp), made the host's settings name. A
// plain name is a file in the system directory, never in the current one; a name with a "/" is
// a path ("conf/Payroll" or "conf/Payroll.ini": the file conf/Payroll.ini, section Payroll).
std::string UseSettingsName(const Options& options);

// The automatic calibration on first use of the settings name, as applications run it at
// start-up: it measures the default printer once and writes the file; later runs read it.
void CalibrateOnFirstUse(const std::string& name);

// Calibration for a tagged-text job of this run when the settings were made for another printer
// than the one the job will print on (the run's printer with `keepPrinter`, else the settings
// file's): that printer's automatic values, for this run only, said in one line on stderr;
// nothing is written. None when the settings fit the printer (or name no printer).
std::optional<TTagPrint::Calibration> CalibrationForJob(const std::string& name, bool keepPrinter,
                                                        const std::string& command);

}  // namespace tp::cli
