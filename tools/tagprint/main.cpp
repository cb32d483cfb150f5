// tagprint: the toolkit from the command line — list printers, show a printer's capabilities,
// print test pages, tagged texts and reports.
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <exception>
#include <iostream>

#include "batch.h"
#include "command.h"
#include "docs.h"
#include "errors/error_record.h"
#include "kit/kit.h"
#include "preview/preview.h"

namespace tp::cli {

std::map<std::string, Command>& Commands() {
    static std::map<std::string, Command> commands;
    return commands;
}

}  // namespace tp::cli

namespace {

// Qt's own diagnostics (no runtime directory, font fallbacks ...) are not the tool's messages:
// they are shown only with TAGPRINT_DEBUG=1, so that a failure stays one line on stderr.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    static const bool debug = qEnvironmentVariableIntValue("TAGPRINT_DEBUG") == 1;
    if (debug || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tp::cli;
    const std::string first = argc < 2 ? std::string() : argv[1];
    if (argc < 2 || first == "--help" || first == "-h") {
        std::cout << ToolHelp();
        return argc < 2 ? kExitUsage : kExitOk;
    }
    if (argc == 2 && first == "--version") {
        std::cout << "tagprint " << TAGPRINT_VERSION << "\n";
        return kExitOk;
    }
    if (argc == 2 && first == "--man-page") {
        std::cout << ManPage(TAGPRINT_VERSION);
        return kExitOk;
    }
    if (argc == 2 && first == "--bash-completion") {
        std::cout << BashCompletion();
        return kExitOk;
    }
    auto it = Commands().find(first);
    if (it == Commands().end()) {
        std::cerr << "tagprint: unknown "
                  << (!first.empty() && first.front() == '-' ? "option" : "command") << " \""
                  << first << "\" (see tagprint --help)\n";
        return kExitUsage;
    }
    const Command& command = it->second;
    // One document of a --each run: its failure is said and the run goes on.
    const auto runOne = [&command, &first](const Args& args) {
        try {
            return command.run(Options(command, args));
        } catch (const HelpRequested&) {
            return static_cast<int>(kExitOk);
        } catch (const Failure& f) {
            std::cerr << "tagprint " << first << ": " << f.reason << "\n";
            return f.exitCode;
        } catch (const tp::ErrorRecord& e) {
            std::cerr << "tagprint " << first << ": " << e.what() << "\n";
            return static_cast<int>(kExitFailure);
        } catch (const std::exception& e) {
            std::cerr << "tagprint " << first << ": " << e.what() << "\n";
            return static_cast<int>(kExitFailure);
        }
    };
    try {
        const Options options(command, Args(argv + 2, argv + argc));
        // The tool never waits for a person: messages go to stderr, questions take their
        // defaults.
        qInstallMessageHandler(QtMessages);
        tp::SetInteractive(false);
        tp::EnsureApplication();
        // A job run with --preview shows its pages in the preview window.
        const tp::PreviewRegistration preview;
        if (EachAsked(options) || options.has("jobs")) return RunEach(command, options, runOne);
        return command.run(options);
    } catch (const HelpRequested&) {
        std::cout << CommandHelp(command);
        return kExitOk;
    } catch (const Failure& f) {
        std::cerr << "tagprint " << first << ": " << f.reason << "\n";
        return f.exitCode;
    } catch (const tp::ErrorRecord& e) {
        std::cerr << "tagprint " << first << ": " << e.what() << "\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        std::cerr << "tagprint " << first << ": " << e.what() << "\n";
        return kExitFailure;
    }
}
