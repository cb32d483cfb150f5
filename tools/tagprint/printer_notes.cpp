#include "printer_notes.h"

#include <iostream>

#include "core/text.h"
#include "printers/printer_list.h"

namespace tp::cli {

std::string WhyThisPrinter(const std::string& asked, const std::string& settingsFile,
                           const std::string& settingsPrinter, const std::string& used) {
    if (!asked.empty()) return {};
    if (!settingsFile.empty() && !settingsPrinter.empty() && settingsPrinter == used)
        return "; " + BaseName(settingsFile) + " names " + used;
    return "; " + used + " is the default printer";
}

void SayIfQueueWaits(const std::string& printer, const std::string& command) {
    const std::optional<PrinterEntry> entry = FindPrinter(printer);
    if (!entry || entry->kind != PrinterKind::Spooler) return;
    const SpoolerQueueState queue = SpoolerQueueStateOf(printer);
    if (!queue.exists || queue.printing) return;
    std::cerr << "tagprint " << command << ": the queue " << printer << " takes jobs but does not "
              << "print now (" << (queue.reasons.empty() ? "stopped" : queue.reasons)
              << "): the job waits in it until it prints again (cupsenable " << printer
              << " starts a stopped queue)\n";
}

std::string WhyNotReady(const std::string& printer) {
    const SpoolerQueueState queue = SpoolerQueueStateOf(printer);
    if (!queue.exists || queue.accepting) return {};
    return " (the queue " + printer + " rejects jobs: cupsaccept " + printer + " takes them again)";
}

}  // namespace tp::cli
