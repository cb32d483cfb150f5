#include "printer_absent.h"

#include "printer/printer_selection.h"
#include "printers/printer_list.h"
#include "printers/system_profile_p.h"

namespace tp::cli {

std::optional<std::string> DefaultPrinterMissing() {
    if (EnumPrinters().empty())
        return "there is no printer: the spooler has no queue, and " + VirtualPrintersFile() +
               " defines no printer and removes the built-in \"PDF\" one ([Options] BuiltIn=0)";
    const std::string name = ModelPrinterName(GetProfString("windows", "device", ""));
    if (!name.empty() && !FindPrinter(name))
        return "the default printer \"" + name +
               "\" no longer exists: choose another with tagprint default NAME, or name one with "
               "-P (see tagprint printers)";
    return std::nullopt;
}

}  // namespace tp::cli
