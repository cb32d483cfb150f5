#pragma once

#include <string>

#include "command.h"

// Options several commands share, written once so that they read the same everywhere.
namespace tp::cli {

// One option table made of several parts.
inline std::vector<OptionSpec> Joined(std::initializer_list<std::vector<OptionSpec>> parts) {
    std::vector<OptionSpec> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline OptionSpec PrinterOption(std::string help) {
    return {{"-P", "-d", "--printer"}, "NAME", std::move(help), Completion::Printer};
}

// `what` says what the command does with the settings.
inline OptionSpec SettingsNameOption(const std::string& what) {
    return {{"--name"},
            "SETTINGS",
            "the settings name (default MyApp): SETTINGS.ini in the system directory, or the file "
            "SETTINGS names when it holds a \"/\"; " +
                what};
}

inline OptionSpec PreviewOption() {
    return {{"--preview"},
            "",
            "show the pages in the preview window instead of printing them; the command ends "
            "when the window is closed. Without a display it fails (\"no display for the "
            "preview\"); on the offscreen platform (QT_QPA_PLATFORM=offscreen) the window "
            "closes at once"};
}

}  // namespace tp::cli
