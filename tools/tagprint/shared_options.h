#pragma once

#include <string>

#include "command.h"

// Options several commands share, written once so that they read the same everywhere.
namespace tp::cli {

inline OptionSpec PrinterOption(std::string help) {
    return {{"-P", "-d", "--printer"}, "NAME", std::move(help), Completion::Printer};
}

inline OptionSpec SettingsNameOption(std::string help) {
    return {{"--name"}, "SETTINGS", std::move(help)};
}

inline OptionSpec PreviewOption() {
    return {{"--preview"},
            "",
            "show the pages in the preview window instead of printing them; the command ends "
            "when the window is closed (at once without a display)"};
}

}  // namespace tp::cli
