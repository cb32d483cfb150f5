#include "errortrap/error_trap.h"

#include <signal.h>

#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <utility>

#include "errors/open_tables.h"
#include "errors/trap_runner_p.h"
#include "errortrap/error_dialog_p.h"
#include "errortrap/fatal_report_p.h"
#include "errortrap/system_facts_p.h"
#include "kit/kit.h"
#include "kit/resources_p.h"
#include "session/session_p.h"
#include "system/files.h"
#include "system/page_files_p.h"

namespace tp {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr const char* kReportName = "Error.log";
constexpr int kExitCode = 1;

}  // namespace

// The error trap's part of the session.
struct TrapState {
    bool busy = false;       // an error's report or dialog is being made or shown
    bool installed = false;  // ErrorSys has put the handlers in place
    bool netErr = false;
    std::string supportEmail = "support@tagprint.example";
    ProgramEnd programEnd;          // empty: end the process
    ReportFactsSource factsSource;  // empty: gather the facts of this process
};

namespace {

TrapState& State() {
    return FirstUse(TheSession().trap);
}

// Marks the trap at work for the life of one error's report and dialog.
class BusyGuard {
  public:
    BusyGuard() { State().busy = true; }
    ~BusyGuard() { State().busy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

bool IsNetworkFailure(const ErrorRecord& e) {
    if (!e.CanDefault) return false;
    if (e.GenCode == ErrorRecord::kOpenError) return e.OsCode == 32 || e.OsCode == 5;
    return e.GenCode == ErrorRecord::kAppendLock;
}

// Closes what the program holds open and ends it. Returns only when a test replaced the end.
void EndProgram() {
    try {
        if (const auto& closeAll = RegisteredOpenTables().closeAll) closeAll();
        FreeResources();
    } catch (...) {
        // The program ends either way; what could not be released goes with the process.
    }
    if (QCoreApplication::instance()) QCoreApplication::exit(kExitCode);
    if (State().programEnd) {
        State().programEnd(kExitCode);
        return;
    }
    // No job will end its pages now: their files go with the program.
    RemoveOpenPageDirectories();
    std::fflush(nullptr);
    std::_Exit(kExitCode);
}

// Each copy is written whole or not at all; a copy that cannot be written is skipped so that
// the other one and the dialog still come. Nothing raised here may reach the trap again.
void WriteReportFiles(const std::string& report) {
    try {
        const std::string content = report + kEndOfFile;
        WriteFileAtomic(JoinPath(CurDir(), kReportName), content);
        const std::string transfer = TransferDir();
        if (!IsDir(transfer)) MakeDir(transfer);
        if (IsDir(transfer)) WriteFileAtomic(JoinPath(transfer, kReportName), content);
    } catch (...) {
        // The remaining writes are abandoned; the dialog still tells the user what happened.
    }
}

ErrorAction HandleError(const ErrorRecord& error) {
    // The description line comes first so that the low-memory warning can be recognised in it.
    const std::string message = ErrorMessage(error);
    if (message.find("Memory Low") != std::string::npos) {
        SysRefresh();
        return ErrorAction::Default;
    }
    if (IsNetworkFailure(error)) {
        SetNetErr(true);
        return ErrorAction::Default;
    }
    if (State().busy) {
        EndProgram();
        return ErrorAction::Ended;
    }
    DialogChoice choice = DialogChoice::Quit;
    try {
        BusyGuard busy;
        const std::vector<StackFrame> stack =
            error.Trace.empty() ? CurrentStack() : StackOfTrace(error.Trace);
        const ErrorReportFacts facts =
            State().factsSource ? State().factsSource(stack) : GatherReportFacts(stack);
        const std::string report = ErrorReportText(error, facts);
        WriteReportFiles(report);

        ErrorDialogContent content;
        content.cDescription = "   Error description: " + message;
        content.cReportPath = JoinPath(TransferDir(), kReportName);
        content.cSupportEmail = State().supportEmail;
        content.aStackLines = StackCallLines(facts.aStack);
        content.lCanRetry = error.CanRetry;
        content.lCanDefault = error.CanDefault;
        choice = ShowErrorDialog(content);
    } catch (...) {
        // An error while the report or dialog was being made: nothing sensible is left to do.
        choice = DialogChoice::Quit;
    }
    // A retry before the main event loop runs would only meet the same start-up error again.
    if (choice == DialogChoice::Retry && LWRunning()) return ErrorAction::Retry;
    if (choice == DialogChoice::Default) return ErrorAction::Default;
    EndProgram();
    return ErrorAction::Ended;
}

[[noreturn]] void EndAfterFatal() {
    // The handlers below must never return to the code that failed.
    if (!State().programEnd) {
        std::fflush(nullptr);
        std::_Exit(kExitCode);
    }
    State().programEnd(kExitCode);
    std::_Exit(kExitCode);
}

void OnTerminate() {
    ErrorRecord record = RecordOfException(std::current_exception());
    // An error that reached the end of the program cannot be retried or given a default.
    record.CanRetry = false;
    record.CanDefault = false;
    if (record.GenCode == ErrorRecord::kDivisionByZero) record.GenCode = 0;
    ErrorDialog(record);
    EndAfterFatal();
}

}  // namespace

void ErrorSys() {
    if (State().installed) return;
    State().installed = true;
    SetTrapRunner(RunTrapped);
    std::set_terminate(OnTerminate);
    // A fatal signal is reported by a fresh process: see fatal_report.h.
    fatal::InstallFatalSignalHandler();
}

ErrorAction ErrorDialog(const ErrorRecord& error) {
    if (error.GenCode == ErrorRecord::kDivisionByZero) return ErrorAction::Zero;
    return HandleError(error);
}

bool RunTrapped(const std::function<void()>& operation) {
    for (;;) {
        ErrorAction action = ErrorAction::Default;
        try {
            operation();
            return true;
        } catch (const ErrorRecord& e) {
            action = ErrorDialog(e);
        } catch (...) {
            action = ErrorDialog(RecordOfException(std::current_exception()));
        }
        if (action != ErrorAction::Retry) return false;
    }
}

ErrorRecord RecordOfException(std::exception_ptr e) {
    if (!e) return ErrorRecord("BASE", 9000, "Program ended without an error record");
    try {
        std::rethrow_exception(e);
    } catch (const ErrorRecord& record) {
        return record;
    } catch (const std::bad_alloc&) {
        return ErrorRecord("BASE", 5302, "Out of memory");
    } catch (const std::exception& other) {
        return ErrorRecord("BASE", 9001, std::string("Unexpected exception: ") + other.what());
    } catch (...) {
        return ErrorRecord("BASE", 9002, "Unexpected exception of unknown kind");
    }
}

bool NetErr() {
    return State().netErr;
}
void SetNetErr(bool failed) {
    State().netErr = failed;
}

const std::string& SupportEmail() {
    return State().supportEmail;
}
void SetSupportEmail(std::string address) {
    State().supportEmail = std::move(address);
}

void SetProgramEnd(ProgramEnd end) {
    State().programEnd = std::move(end);
}

void SetReportFactsSource(ReportFactsSource source) {
    State().factsSource = std::move(source);
}

bool ErrorTrapBusy() {
    return State().busy;
}

}  // namespace tp
