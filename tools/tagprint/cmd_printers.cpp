// tagprint printers / caps: the printer list and one printer's capabilities.
#include <cstdio>
#include <iostream>

#include "command.h"
#include "platform/geometry.h"
#include "platform/printers.h"
#include "platform/profile.h"
#include "printer/print_functions.h"
#include "shared_options.h"

namespace tp::cli {

namespace {

int Printers(const Options&) {
    const std::string defaultEntry = GetProfString("windows", "device");
    const std::string defaultName = defaultEntry.substr(0, defaultEntry.find(','));
    for (const std::string& name : aGetPrinters()) {
        const std::string entry = GetProfString("Devices", name);
        const size_t comma = entry.find(',');
        std::cout << name << '\t' << entry.substr(0, comma) << '\t'
                  << (comma == std::string::npos ? std::string() : entry.substr(comma + 1));
        if (name == defaultName) std::cout << "\t*";
        std::cout << '\n';
    }
    return 0;
}

int Caps(const Options& options) {
    std::optional<std::string> model;
    if (options.has("printer")) {
        const std::string name = options.value("printer");
        auto entry = FindPrinter(name);
        if (!entry) throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
        model = entry->name + "," + entry->driver + "," + entry->port;
    }
    auto device = TPrinter::New("tagprint caps", false, false, model);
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
    for (const Cap& cap : caps) {
        const double value = device->hDC->GetDeviceCaps(cap.index);
        char text[64];
        if (cap.index == HORZSIZE || cap.index == VERTSIZE) {
            std::snprintf(text, sizeof text, "%.2f", value);
        } else {
            std::snprintf(text, sizeof text, "%.0f", value);
        }
        std::cout << cap.key << '=' << text << '\n';
    }
    device->End();
    return 0;
}

int Default(const Options& options) {
    if (options.positional().size() != 1) throw Failure{"give one printer name", kExitUsage};
    const std::string name = options.positional()[0];
    if (!FindPrinter(name))
        throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
    SetPrintDefault(name);
    std::cout << "default printer: " << name << "\n";
    return 0;
}

TP_COMMAND("default",
           {.summary = "make a printer tagprint's default printer",
            .description = "Makes NAME the default printer of tagprint's programs (the system "
                           "profile in the system directory). Other programs' default printer is "
                           "not changed.",
            .operands = OperandSpec{"NAME", true, false, Completion::Printer},
            .run = Default});

TP_COMMAND("printers",
           {.summary = "list the printers: name, driver, port; * marks the default",
            .description = "One line per printer in printer-list order: name, driver and port "
                           "separated by tabs, then * on the default printer.",
            .run = Printers});

TP_COMMAND("caps",
           {.summary = "show a printer's capabilities",
            .description = "The capabilities of the printer's context (default: the default "
                           "printer), one KEY=value a line: pixels, and millimetres for HORZSIZE "
                           "and VERTSIZE.",
            .options = {PrinterOption("the printer (default: the default printer)")},
            .run = Caps});

}  // namespace

}  // namespace tp::cli
