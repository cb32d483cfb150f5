#pragma once
// Internal to the toolkit: not part of its API.
// The session/ area: the process-wide state of the toolkit, in one header, and the one call that
// resets it. It may use: nothing. The map of all areas is docs/architecture.md.

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The process-wide state of the toolkit, in one place: everything that one call leaves for a
// later one and that belongs to the program rather than to an object it holds. Each area keeps
// its part in a member of Session and reaches it only through its own functions; no area reads
// another's member.
//
// This area is the lowest: it includes nothing of the toolkit, and the types of the areas above
// are only declared here. An area's own state struct is defined in the one source file that uses
// it (named beside each member) and made there on first use (FirstUse), so that a program pays
// only for the areas it calls, and ResetForTests can drop it without knowing what it holds.
//
// Not state, and so not here: caches of what never changes while the program runs, which give
// the same answers whether kept or made again. They stay beside their code: the code-page
// tables and byte surveys (core/encoding.cpp), the font library's faces (fonts/font_library.cpp),
// measured advances (draw/text_measure.cpp), raw fonts and glyph outlines (draw/raw_fonts.cpp),
// decoded bitmaps (device/dc_bitmap.cpp, recording/recording_reader.cpp), the compressor a
// thread keeps for its next PDF (pdf/deflate.cpp) and the spooler's library, opened when the
// spooler is first asked for something (printers/cups_library.cpp).
//
// Outside too, each for a reason of its own:
// - the application object EnsureApplication makes, and its arguments (kit/kit.cpp): Qt allows
//   one per process and keeps the arguments for its whole life, so no reset could give them back;
// - what the fatal-signal handler reads, the open page directories' lock descriptors
//   (system/page_files.cpp) and the handler's buffers (errortrap/fatal_report.cpp): a signal
//   handler must find them in place without a lock or an allocation;
// - the counter that makes the temporary names of output files unique (system/output_file.cpp):
//   within one process it must never count from the start again;
// - the demonstration program's window (app/tag_demo.cpp), which exists only while its Main runs.
namespace tp {

class PageDirectory;
class TPrinter;
struct OpenTables;
struct KitState;
struct OutputState;
struct ResourceRegistry;
struct PrinterListCache;
struct SelectionState;
struct SourceRegistry;
struct ReportRunState;
struct BuilderStack;
struct HostRegistry;
struct PreviewState;
struct TrapState;
namespace tagtext {
struct ComposerState;
}

// Members from the bottom area up: at the end of the process the members are destroyed in the
// opposite order, so an object that an upper area still holds (a print job, a report) can reach
// the lower areas' state while it ends.
struct Session {
    // system (page_files.cpp): the page directories of the jobs that are recording now, so that
    // the error trap can remove them when it ends the program and no job will.
    std::vector<const PageDirectory*> openPageDirectories;
    // system (output_file.cpp): the inputs of the run, which no output may be written over, and
    // the settings locks this process holds, so that a lock taken again while held is not
    // waited for.
    std::shared_ptr<OutputState> outputs;

    // kit (kit.cpp): the mode (interactive or not), the scripted answers and the message log,
    // the beeps, the main window and whether its loop runs; every message box of every area
    // reads them, and tests script them before the call that asks.
    std::shared_ptr<KitState> kit;
    // kit (event_pacing.cpp): when a long loop last processed pending window messages
    // (CLOCK_MONOTONIC_COARSE, nanoseconds; 0: never), so that the next step knows whether it is
    // due; it paces every loop of the program, whichever started it.
    long long stepRefreshedAt = 0;
    // kit (launch.cpp): the help file that a later help request opens, set once by the program.
    std::string helpFile;
    // kit (launch.cpp): every program and help page the kit was asked to start, in order; where
    // nobody is at the screen nothing starts, and this is what a test or a log sees of it.
    std::vector<std::string> launchLog;
    // kit (resources.cpp): the loaded resource bundles and the current one; a bundle stays
    // loaded, and its handle valid, until FreeResources, whoever loaded it.
    std::shared_ptr<ResourceRegistry> resources;

    // errors (open_tables.cpp): how the error report lists and closes the open data tables,
    // registered by the area that keeps them when its first table opens.
    std::shared_ptr<OpenTables> openTables;
    // errors (trap_runner.cpp): the error trap, registered from above by the program's start, to
    // which the commands given at windows hand their errors where they arise.
    std::function<bool(const std::function<void()>&)> trapRunner;

    // printers (printer_list.cpp): the spooler's printer list, kept two seconds; the parsed
    // printers.ini, kept while its text is the same; the spooler server CUPS was last told of.
    // Every print job and profile read lists the printers; asking each time would be slow.
    std::shared_ptr<PrinterListCache> printerList;

    // printer (printer_selection.cpp): the printer selection and its device mode, which every
    // job starts from until PrinterInit; the program's defaults and its own default printer;
    // the last print dialog's page range and error, which the program asks for after it.
    std::shared_ptr<SelectionState> selection;
    // printer (print_functions.cpp): the job PrintBegin started, which the print functions
    // without a device argument print on until it ends.
    std::shared_ptr<TPrinter> printDevice;
    // printer (printer.cpp): what shows a recorded job's pages; the preview registers it from
    // above (PreviewRegistration), so the printer needs nothing of the preview.
    std::function<void(std::shared_ptr<TPrinter>)> previewHandler;

    // data (value.cpp): the date format the program set, which every date shown or read as text
    // follows; empty: the default.
    std::string dateFormat;

    // sources (record_source.cpp): the open record sources in the order of opening and the
    // current one, which the error report lists and the error trap closes.
    std::shared_ptr<SourceRegistry> sources;

    // report (report_state.cpp): the guards that keep a report's callbacks from starting another
    // run or page from inside one, and the running position that a Say leaves for the next.
    std::shared_ptr<ReportRunState> reportRun;

    // builder (report_builder.cpp): the reports being declared by RptBegin ... RptEnd, innermost
    // last; the calls between them name no report.
    std::shared_ptr<BuilderStack> builder;

    // calibration (settings_file.cpp): the folder the settings files are kept in when the program
    // names one; empty: the system directory or the current one.
    std::string settingsDirectory;
    // calibration (host.cpp): the functions the program registered for the calibration to call
    // back, the demonstration program's stand-ins and the line adjustment they were last given.
    std::shared_ptr<HostRegistry> host;

    // preview (preview.cpp): the one preview window a program may have open, whether it has
    // closed, its look and the resource library it loads.
    std::shared_ptr<PreviewState> preview;

    // tagtext (composer.cpp): the text the composer's output commands build up call by call
    // until the program takes it.
    std::shared_ptr<tagtext::ComposerState> composer;

    // errortrap (error_trap.cpp): whether the trap is installed and at work, the last network
    // failure, the support address, and how the program ends and where the report's facts come
    // from (replaced by tests).
    std::shared_ptr<TrapState> trap;
};

// The state of this process.
Session& TheSession();

// The state in `slot`, made when it is first used.
template <class State>
State& FirstUse(std::shared_ptr<State>& slot) {
    if (!slot) slot = std::make_shared<State>();
    return *slot;
}

// Puts every piece of process-wide state back as a new process has it, the caches that can go
// stale (the printer lists) included. The state it replaces ends after the new one is in place,
// so whatever it held (a print job, the loaded bundles) ends against a fresh state.
void ResetForTests();

}  // namespace tp
