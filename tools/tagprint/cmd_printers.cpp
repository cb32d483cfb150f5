// tagprint printers / caps: the printer list and one printer's capabilities.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <iostream>

#include "calibration/print_adj.h"
#include "calibration/settings_file.h"
#include "command.h"
#include "core/geometry.h"
#include "core/numtext.h"
#include "printer/print_functions.h"
#include "printer/printer_selection.h"
#include "printer_for_run.h"
#include "printers/printer_list.h"
#include "printers/system_profile_p.h"
#include "run_settings.h"
#include "shared_options.h"
#include "system/files.h"

namespace tp::cli {

namespace {

// These words are the "kind" values of the JSON list, so changing one changes the output that
// scripts read. The switch has no default label, which lets a compiler that checks enum switches
// point out a kind added later; the return after it covers a value outside the enumerators.
std::string KindName(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::Spooler:
            return "spooler";
        case PrinterKind::Virtual:
            return "virtual";
        case PrinterKind::BuiltIn:
            return "builtin";
    }
    return {};
}

// No newline is added because Qt's indented form already ends with one.
void PrintJson(const QJsonDocument& document) {
    std::cout << document.toJson(QJsonDocument::Indented).toStdString();
}

int Printers(const Options& options) {
    const std::string defaultName = ModelPrinterName(GetProfString("windows", "device"));
    const std::vector<PrinterEntry> printers = EnumPrinters();
    if (options.has("json")) {
        QJsonArray list;
        for (const PrinterEntry& p : printers) {
            const bool ready = p.kind == PrinterKind::Spooler
                                   ? SpoolerQueueReady(p.name)
                                   : p.kind == PrinterKind::BuiltIn || p.page.ready;
            list.append(QJsonObject{{"name", QString::fromStdString(p.name)},
                                    {"driver", QString::fromStdString(p.driver)},
                                    {"port", QString::fromStdString(p.port)},
                                    {"kind", QString::fromStdString(KindName(p.kind))},
                                    {"default", p.name == defaultName},
                                    {"ready", ready}});
        }
        PrintJson(QJsonDocument(list));
        return kExitOk;
    }
    for (const PrinterEntry& p : printers) {
        std::cout << Shown(p.name) << '\t' << Shown(p.driver) << '\t' << Shown(p.port);
        if (p.name == defaultName) std::cout << "\t*";
        std::cout << '\n';
    }
    return kExitOk;
}

int Caps(const Options& options) {
    ProgramPrinter printer(CheckedPrinter(options.value("printer")));
    auto device = TPrinter::New("tagprint caps");
    if (!device->hDC) throw Failure{"no printer context could be made"};
    struct Cap {
        const char* key;
        int index;
    };
    static const Cap caps[] = {
        {"HORZRES", HORZRES},
        {"VERTRES", VERTRES},
        {"HORZSIZE", HORZSIZE},
        {"VERTSIZE", VERTSIZE},
        {"LOGPIXELSX", LOGPIXELSX},
        {"LOGPIXELSY", LOGPIXELSY},
        {"PHYSICALOFFSETX", PHYSICALOFFSETX},
        {"PHYSICALOFFSETY", PHYSICALOFFSETY},
        {"PHYSICALWIDTH", PHYSICALWIDTH},
        {"PHYSICALHEIGHT", PHYSICALHEIGHT},
    };
    QJsonObject json{{"printer", QString::fromStdString(PrnGetName())}};
    for (const Cap& cap : caps) {
        // Millimetres to two decimals, pixels whole; a decimal point whatever the locale writes.
        const bool millimetres = cap.index == HORZSIZE || cap.index == VERTSIZE;
        const double value = device->hDC->GetDeviceCaps(cap.index);
        char digits[400];
        const auto written = std::to_chars(digits, digits + sizeof digits, value,
                                           std::chars_format::fixed, millimetres ? 2 : 0);
        const std::string text(digits, written.ptr);
        if (options.has("json")) {
            json.insert(cap.key, ReadNumber(text));
        } else {
            std::cout << cap.key << '=' << text << '\n';
        }
    }
    device->End();
    if (options.has("json")) PrintJson(QJsonDocument(json));
    return kExitOk;
}

int Default(const Options& options) {
    if (options.positional().size() != 1) throw Failure{"give one printer name", kExitUsage};
    const std::string name = options.positional()[0];
    if (!FindPrinter(name))
        throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
    SetPrintDefault(name);
    std::cout << "default printer: " << Shown(name) << "\n";
    // A plain `tagprint print` follows the printer its settings name: settings made for another
    // printer are calibrated anew for this one, as choosing a printer in the adjustment dialog
    // does, so that every command prints on the default printer from now on.
    const std::string settingsName = UseSettingsName(options);
    const CalibrationSettings settings(settingsName);
    if (!FileExists(settings.File())) return 0;
    const std::string before = settings.Get(settings_key::kPrinterSpecs, "");
    if (before.empty() || before == name) return 0;
    PrintAdj(settingsName, true);
    std::cout << Shown(settings.File()) << ": calibrated for " << Shown(name) << " (it was for "
              << Shown(before) << ")\n";
    return 0;
}

TP_COMMAND("default",
           {.summary = "make a printer tagprint's default printer",
            .description =
                "Makes NAME the default printer of tagprint's programs (the system profile in "
                "the system directory). Other programs' default printer is not changed. The "
                "command line's settings (SETTINGS.ini), which a plain tagprint print takes its "
                "printer from, are calibrated anew for NAME when they were made for another "
                "printer, so print, report and testpage all print on NAME unless told otherwise; "
                "corrections made by hand for the other printer are replaced by NAME's automatic "
                "values.",
            .operands = OperandSpec{"NAME", true, false, Completion::Printer},
            .options = {SettingsNameOption("calibrated anew for NAME when made for another "
                                           "printer")},
            .run = Default});

// The column order promised here is the one Printers writes, and the kinds are the words of
// KindName; keep them in step.
TP_COMMAND("printers",
           {.summary = "list the printers: name, driver, port; * marks the default",
            .description = "One line per printer in printer-list order: name, driver and port "
                           "separated by tabs, then * on the default printer.",
            .options = {{{"--json"},
                         "",
                         "a JSON array instead: one object per printer with its name, driver, "
                         "port, kind (spooler, virtual or builtin), whether it is the default and "
                         "whether it is ready"}},
            .run = Printers});

// Which keys are in millimetres is decided in Caps by index, so a further one needs adding both
// there and in this text.
TP_COMMAND("caps",
           {.summary = "show a printer's capabilities",
            .description = "The capabilities of the printer's context (default: the default "
                           "printer), one KEY=value a line: pixels, and millimetres for HORZSIZE "
                           "and VERTSIZE.",
            .options = {PrinterOption("the printer (default: the default printer)"),
                        {{"--json"},
                         "",
                         "a JSON object instead: the printer's name and every capability"}},
            .run = Caps});

}  // namespace

}  // namespace tp::cli
