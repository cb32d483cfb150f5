#pragma once

#include <string>

#include "command.h"
#include "platform/printers.h"
#include "platform/selection.h"
#include "printer/print_functions.h"

namespace tp::cli {

// Makes `name` the default printer for this run and puts the previous one back afterwards.
class PrinterForRun {
  public:
    explicit PrinterForRun(const std::string& name) {
        if (name.empty()) return;
        if (!FindPrinter(name))
            throw Failure{"unknown printer \"" + name + "\" (see tagprint printers)"};
        previous_ = PrnGetName();
        SetPrintDefault(name);
        PrinterInit();
    }
    ~PrinterForRun() {
        if (previous_.empty()) return;
        SetPrintDefault(previous_);
        PrinterInit();
    }
    PrinterForRun(const PrinterForRun&) = delete;
    PrinterForRun& operator=(const PrinterForRun&) = delete;

  private:
    std::string previous_;
};

}  // namespace tp::cli
