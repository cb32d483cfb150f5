#pragma once

#include <string>

#include "command.h"

// The tool's documentation, made from the command tables: the help of the tool and of each
// command, the man page (roff) and the bash completion script.
namespace tp::cli {

std::string ToolHelp();
std::string CommandHelp(const Command& command);
std::string ManPage(const std::string& version);
std::string BashCompletion();

}  // namespace tp::cli
