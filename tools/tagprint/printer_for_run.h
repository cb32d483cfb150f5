#pragma once

#include <string>

#include "command.h"
#include "printers/printer_list.h"

namespace tp::cli {

// The printer a command line names, checked against the printer list. It becomes the run's
// printer through a ProgramPrinter, in memory: the system profile is never written for a run, so
// neither a kill nor a second run at the same time can leave tagprint's default printer changed.
inline std::string CheckedPrinter(const std::string& name) {
    if (!name.empty() && !FindPrinter(name))
        throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
    return name;
}

}  // namespace tp::cli
