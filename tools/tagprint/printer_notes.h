#pragma once

#include <string>

// What a run tells about the printer it printed on, beside the summary line.
namespace tp::cli {

// Why the run printed where it did, the end of the summary line: "; Virt300 is the default
// printer", "; MyApp.ini names Virt300"; empty where the command line named the printer
// (--printer, or the built-in printer of -o alone). `asked` is the printer the command line
// named, `settingsFile` (print only) the settings file whose printer a plain run follows, with
// that printer, `used` the printer used.
std::string WhyThisPrinter(const std::string& asked, const std::string& settingsFile,
                           const std::string& settingsPrinter, const std::string& used);

// A spooler queue that takes jobs but does not print them now (stopped, or an error among its
// state reasons) keeps this one until it prints again: said in one line on stderr, so that
// nobody waits at the printer for it.
void SayIfQueueWaits(const std::string& printer, const std::string& command);

// Why `printer` is not ready, where the spooler tells: " (the queue TestPDF rejects jobs:
// cupsaccept TestPDF takes them again)"; empty otherwise.
std::string WhyNotReady(const std::string& printer);

}  // namespace tp::cli
