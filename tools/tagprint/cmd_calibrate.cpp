// tagprint calibrate: automatic print calibration of the default printer for an application.
#include <iostream>

#include "calibration/host.h"
#include "calibration/print_adj.h"
#include "calibration/settings_file.h"
#include "command.h"
#include "core/encoding.h"
#include "run_settings.h"
#include "shared_options.h"
#include "system/files.h"

namespace tp::cli {

namespace {

int Calibrate(const Options& options) {
    const std::string name = UseSettingsName(options);

    const std::string file = LocateSettingsFile(name);
    const auto before = ReadFile(file);
    PrintAdj(name, options.has("force"));
    const auto after = ReadFile(file);

    CalibrationSettings settings(file, name);
    if (after == before) {
        if (settings.Get(settings_key::kPrnUpd, "F") == "T") {
            std::cout << Shown(file) << ": already calibrated for "
                      << Shown(settings.Get(settings_key::kPrinterSpecs, ""))
                      << "; nothing written "
                      << "(--force measures the default printer again)\n";
            return 0;
        }
        throw Failure{"no printer to measure: nothing was written"};
    }
    std::cout << Shown(file) << " [" << Shown(name) << "]\n";
    namespace key = settings_key;
    for (const char* k :
         {key::kPrinterSpecs, key::kMultPoint, key::kBoxCor, key::kBoxCorPol, key::kBoxCorH,
          key::kBoxCorPolH, key::kPrnLinCor, key::kPrnLinPol, key::kPrnUpd}) {
        std::cout << "  " << k << "=" << Shown(AnsiToUtf8(settings.Get(k, ""))) << "\n";
    }
    return 0;
}

TP_COMMAND("calibrate",
           {.summary = "calibrate the default printer for an application",
            .description =
                "Measures the default printer (or the printer the settings file names) and writes "
                "the calibration values into SETTINGS.ini: point multiplier, graphics "
                "corrections, line correction and the printer's name; then shows them. It runs "
                "once: later runs write nothing until --force.",
            .options =
                {
                    SettingsNameOption("the calibration is written there"),
                    {{"--force"}, "", "measure again even when the file says it is done"},
                },
            .run = Calibrate});

}  // namespace

}  // namespace tp::cli
