#pragma once

#include <string>

#include "command.h"

// The files a run reads and the files it writes. Every file the command line reads is kept as an
// input of the run (system/output_file.h): no output of the run, whoever writes it, is ever
// written over one, whatever name either goes by. The outputs the command line names (-o, --text)
// are checked against them before anything is read or written, so such a run is refused at once.
namespace tp::cli {

// Keeps `path` as an input of the run; `what` tells the user what it is ("the CSV file"). Standard
// input ("-") is no file and is not kept.
void KeepInput(const std::string& path, const std::string& what);

// Refuses `path`, the output `option` names, when it is one of the inputs: a failure naming both.
void RefuseOutputOverInput(const std::string& option, const std::string& path);

// Refuses a path that SQLite or a font table is to be read from and that is no regular file (a
// pipe, a device, a directory): reading one would wait for ever or read nothing.
void RefuseUnlessRegularFile(const std::string& option, const std::string& path);

}  // namespace tp::cli
