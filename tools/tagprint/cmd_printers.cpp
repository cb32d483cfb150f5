// tagprint printers / caps: the printer list and one printer's capabilities.
#include <cstdio>
#include <iostream>

#include "command.h"
#include "platform/geometry.h"
#include "platform/printers.h"
#include "platform/profile.h"
#include "printer/print_functions.h"

namespace tp::cli {

namespace {

int Printers(const Args& args) {
    Options options(args, {}, {});
    if (!options.positional().empty()) throw Failure{"unexpected argument " + options.positional()[0], 2};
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

int Caps(const Args& args) {
    Options options(args, {"printer"}, {});
    if (!options.positional().empty()) throw Failure{"unexpected argument " + options.positional()[0], 2};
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
        {"HORZRES", HORZRES},           {"VERTRES", VERTRES},
        {"HORZSIZE", HORZSIZE},         {"VERTSIZE", VERTSIZE},
        {"LOGPIXELSX", LOGPIXELSX},     {"LOGPIXELSY", LOGPIXELSY},
        {"PHYSICALOFFSETX", PHYSICALOFFSETX}, {"PHYSICALOFFSETY", PHYSICALOFFSETY},
        {"PHYSICALWIDTH", PHYSICALWIDTH}, {"PHYSICALHEIGHT", PHYSICALHEIGHT},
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

int Default(const Args& args) {
    Options options(args, {}, {});
    if (options.positional().size() != 1) throw Failure{"give one printer name", 2};
    const std::string name = options.positional()[0];
    if (!FindPrinter(name)) throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
    SetPrintDefault(name);
    std::cout << "default printer: " << name << "\n";
    return 0;
}

TP_COMMAND("default", "make a printer tagprint's default printer",
           "usage: tagprint default NAME\n"
           "Makes NAME the default printer of tagprint's programs (the system profile in the\n"
           "system directory). Other programs' default printer is not changed.\n",
           Default);

TP_COMMAND("printers", "list the printers: name, driver, port; * marks the default",
           "usage: tagprint printers\n"
           "One line per printer in printer-list order: name, driver and port separated by tabs,\n"
           "then * on the default printer.\n",
           Printers);

TP_COMMAND("caps", "show a printer's capabilities",
           "usage: tagprint caps [--printer NAME]\n"
           "The capabilities of the printer's context (default: the default printer), one KEY=value\n"
           "a line: pixels, and millimetres for HORZSIZE and VERTSIZE.\n",
           Caps);

}  // namespace

}  // namespace tp::cli
