#pragma once

#include <functional>
#include <string>
#include <vector>

#include "command.h"

// Many documents in one run: with --each every input of a command line (each FILE of print,
// each --csv file of report) is a document of its own, made exactly as a run of the command
// with that one input would make it, and -o 'out/%n.pdf' names each one's output. --jobs N
// makes them in N worker processes at once (default: the cores this process may run on).
//
// Workers are processes, not threads: the toolkit keeps process-wide state (the session, the
// application object, the font library and its caches) that one document's job uses from start
// to end as its own, and a process gives each document that without a lock. A worker is forked
// once and takes document after document from a counter the workers share, so a long document
// does not hold the others up and a worker pays its start once, not once a document.
namespace tp::cli {

// --each and --jobs, for the commands that take them.
std::vector<OptionSpec> EachOptions();

// Whether the line asks for its inputs as separate documents.
bool EachAsked(const Options& options);

// Runs each document of the line by `runOne`, which gets that document's command line and
// returns its exit status (having said on stderr why it failed). Documents go on after one
// fails; the run's status is the worst of them: 1 when any failed, else 3 when any was printed
// incomplete, else 0. A line that cannot be split (an -o without %n for several inputs, two
// inputs with one output, --each with an option that makes one document of all) is a failure
// with exit status 2, thrown before anything is printed.
int RunEach(const Command& command, const Options& options,
            const std::function<int(const Args&)>& runOne);

// `pattern` with %n replaced by `name` and %% by %.
std::string ExpandOutputName(const std::string& pattern, const std::string& name);

// The document name of an input: its file name without the extension ("stdin" for "-").
std::string InputDocumentName(const std::string& input);

// The cores this process may run on.
int AvailableCores();

}  // namespace tp::cli
