// tagprint: the toolkit from the command line — list printers, show a printer's capabilities,
// print test pages, tagged texts and reports.
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>

#include "batch.h"
#include "command.h"
#include "docs.h"
#include "errors/error_record.h"
#include "errortrap/error_trap.h"
#include "errortrap/trap_application.h"
#include "fonts/font_library.h"
#include "kit/display_p.h"
#include "kit/kit.h"
#include "preview/preview_window_p.h"
#include "printers/printer_list.h"
#include "printers/system_profile_p.h"
#include "system/files.h"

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

// A preview a failed command leaves open is closed, which ends its job and removes its pages.
void ClosePreview() {
    if (tp::PreviewWindow* window = tp::CurrentPreview()) window->close();
}

// What a failed command says: one line, "tagprint COMMAND: reason".
int Failed(const std::string& command, const std::string& reason, int status) {
    ClosePreview();
    std::cerr << "tagprint " << tp::cli::Shown(command) << ": " << tp::cli::Shown(reason) << "\n";
    return status;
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
                  << Shown(first) << "\" (see tagprint --help)\n";
        return kExitUsage;
    }
    const Command& command = it->second;
    // Decided before the application object chooses the offscreen platform for itself.
    const bool display = tp::DisplayNamed();
    // Made inside the command's run but kept beyond it: a failed command's preview and its page
    // files are closed and removed by Failed, which needs the application object still there.
    std::optional<tp::TrapApplication> application;
    // Gone before the application object: see StandInForFontconfig.
    struct FontconfigStandIn {
        const std::optional<tp::TrapApplication>& application;
        ~FontconfigStandIn() {
            try {
                if (application) tp::pdf::FontLibrary::Instance().StandInForFontconfig();
            } catch (const std::exception&) {
                // FreeType cannot start: there were no faces either, and nothing to spare.
            }
        }
    } fontconfigStandIn{application};
    // One document of a --each run: its failure is said and the run goes on.
    const auto runOne = [&command, &first](const Args& args) {
        try {
            return command.run(Options(command, args));
        } catch (const HelpRequested&) {
            return static_cast<int>(kExitOk);
        } catch (const Failure& f) {
            std::cerr << "tagprint " << Shown(first) << ": " << Shown(f.reason) << "\n";
            return f.exitCode;
        } catch (const tp::ErrorRecord& e) {
            std::cerr << "tagprint " << Shown(first) << ": " << Shown(e.what()) << "\n";
            return static_cast<int>(kExitFailure);
        } catch (const std::exception& e) {
            std::cerr << "tagprint " << Shown(first) << ": " << Shown(e.what()) << "\n";
            return static_cast<int>(kExitFailure);
        }
    };
    try {
        const Options options(command, Args(argv + 2, argv + argc));
        if (options.has("preview") && !display)
            throw Failure{
                "no display for the preview (DISPLAY is not set), so nothing was "
                "shown; -o FILE writes the pages to a PDF instead"};
        // The tool never waits for a person: messages go to stderr, questions take their
        // defaults. The application object is the error trap's, so that an error in what a
        // person does at the preview window reaches the trap (its dialog on the screen, the
        // error report, exit status 1) instead of unwinding through the window's event loop;
        // it also makes a job run with --preview show its pages in the preview window.
        qInstallMessageHandler(QtMessages);
        tp::SetInteractive(false);
        // A crash (a segmentation fault, an abort) leaves its error report, Error.log, and the
        // pages of its preview go, as in every program of the toolkit.
        tp::ErrorSys();
        static int appArgc = 1;
        static char appName[] = "tagprint";
        static char* appArgv[] = {appName, nullptr};
        application.emplace(appArgc, appArgv);
        // A printer list without the virtual printers it should hold, or without the default
        // printer, would send jobs elsewhere: an unreadable printers.ini or system profile stops
        // the command, as an unreadable settings file does.
        if (const auto unreadable = tp::VirtualPrintersUnreadable())
            throw Failure{unreadable->Text() + "; it defines the virtual printers"};
        if (tp::Failure failure;
            !tp::ReadFile(tp::SystemProfilePath(), &failure) && !failure.Missing())
            throw Failure{failure.Text() + "; it names tagprint's default printer"};
        // Many documents (--each): each made as its own run would make it.
        if (EachAsked(options) || options.has("jobs")) return RunEach(command, options, runOne);
        return command.run(options);
    } catch (const HelpRequested&) {
        std::cout << CommandHelp(command);
        return kExitOk;
    } catch (const Failure& f) {
        return Failed(first, f.reason, f.exitCode);
    } catch (const tp::ErrorRecord& e) {
        return Failed(first, e.what(), kExitFailure);
    } catch (const std::exception& e) {
        return Failed(first, e.what(), kExitFailure);
    }
}
