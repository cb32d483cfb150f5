#include "run_settings.h"

#include <filesystem>
#include <iostream>

#include "calibration/host.h"
#include "calibration/print_adj.h"
#include "calibration/settings_file.h"
#include "core/text.h"
#include "printer/printer_selection.h"
#include "system/files.h"

namespace tp::cli {

std::string UseSettingsName(const Options& options) {
    std::string name = options.value("name", kDemoIniName);
    std::string dir = GetWinDir();
    if (name.find('/') != std::string::npos) {
        // Made absolute, so that messages name the file wherever the run started.
        dir = std::filesystem::absolute(DirName(name)).lexically_normal().string();
        if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        name = BaseName(name);
        if (name.size() > 4 && name.ends_with(".ini")) name.erase(name.size() - 4);
    }
    if (name.empty())
        throw Failure{"--name " + options.value("name") + ": give a settings name or a file",
                      kExitUsage};
    SetSettingsDirectory(dir);
    HostFunctions host;
    host.getIniNam = [name] { return name; };
    RegisterHost(host);
    return name;
}

void CalibrateOnFirstUse(const std::string& name) {
    PrintAdj(name);
}

std::optional<TTagPrint::Calibration> CalibrationForJob(const std::string& name, bool keepPrinter,
                                                        const std::string& command) {
    const CalibrationSettings settings(name);
    const std::string madeFor = settings.Get(settings_key::kPrinterSpecs, "");
    if (madeFor.empty()) return std::nullopt;
    // The printer the job will take, found as the job finds it.
    ProgramPrinter switched(keepPrinter ? std::string() : madeFor);
    const std::string printer = PrnGetName();
    if (printer.empty() || printer == madeFor) return std::nullopt;

    ProgramPrinter measured(printer);
    HDC dc = GetPrintDefault();
    if (!dc) return std::nullopt;
    const CalibrationValues v = ComputeCalibration(MeasurePrinter(*dc));
    std::cerr << "tagprint " << command << ": " << Shown(settings.File()) << " was calibrated for "
              << Shown(madeFor) << "; on " << Shown(printer)
              << " this run uses its automatic values (MultPoint " << v.multPointText << ", BoxCor "
              << Trim(v.boxCorText) << " " << v.boxCorPol << ", BoxCorH " << Trim(v.boxCorHText)
              << " " << v.boxCorPolH << ") and writes nothing\n";
    return TTagPrint::Calibration{printer, v.multPoint, SignedCorrection(v.boxCorText, v.boxCorPol),
                                  SignedCorrection(v.boxCorHText, v.boxCorPolH)};
}

}  // namespace tp::cli
