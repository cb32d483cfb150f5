#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "errortrap/error_trap.h"
#include "errortrap/fatal_handler_p.h"
#include "errortrap/fatal_report_p.h"
#include "errortrap/system_facts_p.h"
#include "kit/kit.h"
#include "system/files.h"
#include "system/page_files_p.h"

namespace tp::fatal {

namespace {

constexpr std::string_view kFirstLine = "tagprint fatal signal report 1";
constexpr std::string_view kLastLine = "end of report";
constexpr int kExitCode = 1;

// One line of a maps file: where a piece of a module lay.
struct Mapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;  // of `start` in the module's file
    std::string path;
};

bool ReadNumber(std::string_view text, std::uint64_t& value, int base) {
    if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The next line of `text` (without its end) and the rest after it; false at the end.
bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return true;
}

std::vector<Mapping> ReadMaps(std::string_view maps) {
    std::vector<Mapping> list;
    std::string_view line;
    while (NextLine(maps, line)) {
        // "start-end perms offset dev inode path": only mappings of a file name a module.
        const std::size_t dash = line.find('-');
        const std::size_t path = line.find('/');
        if (dash == std::string_view::npos || path == std::string_view::npos) continue;
        std::vector<std::string_view> fields;
        std::string_view head = line.substr(0, path);
        while (!head.empty()) {
            const std::size_t blank = head.find(' ');
            if (blank != 0) fields.push_back(head.substr(0, blank));
            head.remove_prefix(blank == std::string_view::npos ? head.size() : blank + 1);
        }
        Mapping m;
        if (fields.size() < 3 || !ReadNumber(fields[0].substr(0, dash), m.start, 16) ||
            !ReadNumber(fields[0].substr(dash + 1), m.end, 16) ||
            !ReadNumber(fields[2], m.offset, 16)) {
            continue;
        }
        m.path = std::string(line.substr(path));
        list.push_back(std::move(m));
    }
    return list;
}

std::string OwnMaps() {
    return ReadFile("/proc/self/maps").value_or("");
}

// The call level at `address` of the failed process, named through the same module as it lies
// in this process.
StackFrame FrameAt(std::uint64_t address, const std::vector<Mapping>& failed,
                   const std::vector<Mapping>& own) {
    for (const Mapping& m : failed) {
        if (address < m.start || address >= m.end) continue;
        const std::uint64_t inFile = address - m.start + m.offset;
        for (const Mapping& here : own) {
            if (here.path != m.path || inFile < here.offset ||
                inFile >= here.offset + (here.end - here.start)) {
                continue;
            }
            const boost::stacktrace::frame f(
                reinterpret_cast<const void*>(here.start + (inFile - here.offset)));
            const std::string name = f.name();
            if (!name.empty()) return {ProcedureName(name), static_cast<int>(f.source_line())};
        }
        char offset[32];
        std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(inFile));
        return {std::filesystem::path(m.path).filename().string() + offset, 0};
    }
    return {};
}

// "Fatal signal 11 (SEGV)", the record the trap reports for the signal.
ErrorRecord RecordOf(const RawReport& report) {
    const char* abbreviation = sigabbrev_np(report.signal);
    return ErrorRecord("BASE", 9000 + report.signal,
                       "Fatal signal " + std::to_string(report.signal) + " (" +
                           (abbreviation ? abbreviation : "?") + ")");
}

// The facts of the failed process where the raw report has them; the machine's from here.
ErrorReportFacts FactsOf(const RawReport& report) {
    ErrorReportFacts facts = GatherReportFacts(FailedStack(report));
    facts.cProgramPath = report.program;
    std::error_code ec;
    const auto size = std::filesystem::file_size(report.program, ec);
    facts.nProgramSize = ec ? 0 : static_cast<long long>(size);
    std::tm tm{};
    localtime_r(&report.time, &tm);
    facts.tClock = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    // The failed process's memory: what it held and the most it ever held.
    auto kilobytes = [&report](std::string_view key) -> long long {
        const std::size_t at = report.status.find(key);
        if (at == std::string::npos) return 0;
        return std::atoll(report.status.c_str() + at + key.size()) * 1024;
    };
    facts.tMemory.nInUse = kilobytes("\nVmRSS:");
    facts.tMemory.nHighest = kilobytes("\nVmHWM:");
    facts.aWindowTitles.clear();
    facts.aDrivers.clear();
    facts.aTables.clear();
    return facts;
}

// The process whose report this program makes.
struct FailedProcess {
    std::string rawReport;
    int pid = 0;
};
FailedProcess failedProcess;

// What the failed process left goes with the report maker: its page directories (their locks
// were let go by the handler) and, the full report being written, the raw one.
[[noreturn]] void EndReportMaker(int code) {
    RemoveStalePageDirectories(TempDir(), failedProcess.pid);
    DeleteFile(failedProcess.rawReport);
    std::fflush(nullptr);
    std::_Exit(code);
}

// The program was started by the handler of a process that failed: it makes that process's
// error report and ends. The raw report goes once the full one is written; if it cannot be
// read it stays for whoever looks into the failure.
[[noreturn]] void MakeReport(const std::string& rawPath) {
    unsetenv(kReportVariable);
    std::string why;
    const std::optional<std::string> text = ReadFile(rawPath);
    const std::optional<RawReport> report =
        text ? ReadRawReport(*text, why) : std::optional<RawReport>();
    if (!report) {
        std::fprintf(stderr, "tagprint: the raw report of a fatal signal, %s, cannot be read: %s\n",
                     rawPath.c_str(), text ? why.c_str() : "the file cannot be opened");
        std::_Exit(kExitCode);
    }
    failedProcess = {rawPath, report->pid};
    SetProgramEnd(EndReportMaker);
    SetReportFactsSource(
        [facts = FactsOf(*report)](const std::vector<StackFrame>&) { return facts; });
    if (IsInteractive()) EnsureApplication();
    ErrorRecord record = RecordOf(*report);
    record.CanRetry = false;
    record.CanDefault = false;
    ErrorDialog(record);
    EndReportMaker(kExitCode);
}

// A program started by the fatal-signal handler makes the report before anything else of it
// runs: its main procedure would only start the failed program's work again.
[[maybe_unused]] const bool kReportMade = [] {
    if (const char* raw = std::getenv(kReportVariable); raw && *raw) MakeReport(raw);
    return false;
}();

}  // namespace

std::optional<RawReport> ReadRawReport(std::string_view text, std::string& why) {
    std::string_view line;
    if (!NextLine(text, line) || line != kFirstLine) {
        why = "it is not the report of a fatal signal";
        return std::nullopt;
    }
    RawReport report;
    bool sawSignal = false;
    bool sawProgram = false;
    while (NextLine(text, line) && line != "status") {
        const std::size_t blank = line.find(' ');
        const std::string_view name = line.substr(0, blank);
        const std::string_view value =
            blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        std::uint64_t n = 0;
        const bool hex = value.starts_with("0x");
        if (name == "program") {
            report.program = std::string(value);
            sawProgram = true;
            continue;
        }
        if (!ReadNumber(value, n, hex ? 16 : 10)) {
            why = "its line \"" + std::string(line) + "\" is damaged";
            return std::nullopt;
        }
        if (name == "pid") report.pid = static_cast<int>(n);
        if (name == "signal") {
            report.signal = static_cast<int>(n);
            sawSignal = true;
        }
        if (name == "code") report.code = static_cast<int>(n);
        if (name == "address") report.address = n;
        if (name == "pc") report.pc = n;
        if (name == "time") report.time = static_cast<std::time_t>(n);
        if (name == "frame") report.frames.push_back(n);
    }
    if (line != "status" || !sawSignal || !sawProgram || report.pid <= 0) {
        why = "it was cut short before its stack ended";
        return std::nullopt;
    }
    const std::size_t maps = text.find("\nmaps\n");
    const std::size_t last = text.rfind(std::string("\n") + std::string(kLastLine) + "\n");
    if (maps == std::string_view::npos || last == std::string_view::npos || last < maps ||
        last + kLastLine.size() + 2 != text.size()) {
        why = "it was cut short: its list of modules does not end";
        return std::nullopt;
    }
    report.status = std::string(text.substr(0, maps + 1));
    report.maps = std::string(text.substr(maps + 6, last + 1 - (maps + 6)));
    return report;
}

std::vector<StackFrame> FailedStack(const RawReport& report) {
    // The handler's own levels come first; the failed procedure is the one at `pc`.
    std::size_t first = 0;
    for (std::size_t i = 0; i < report.frames.size(); ++i) {
        if (report.frames[i] == report.pc) {
            first = i;
            break;
        }
    }
    const std::vector<Mapping> failed = ReadMaps(report.maps);
    const std::vector<Mapping> own = ReadMaps(OwnMaps());
    std::vector<StackFrame> stack;
    for (std::size_t i = first; i < report.frames.size(); ++i) {
        // A caller's address is where its call returns to; one byte back lies in the call.
        const std::uint64_t address = report.frames[i] - (i == first && report.pc ? 0 : 1);
        stack.push_back(FrameAt(address, failed, own));
    }
    return stack;
}

void InstallFatalSignalHandler() {
    HandlerSetup& setup = handlerSetup;
    const ssize_t n = ::readlink("/proc/self/exe", setup.program, sizeof setup.program - 1);
    setup.program[n > 0 ? n : 0] = '\0';
    const std::string prefix = JoinPath(TempDir(), "tagprint-fatal-");
    std::snprintf(setup.reportPrefix, sizeof setup.reportPrefix, "%s", prefix.c_str());
    // The unwinder is loaded now: loading it inside the handler would allocate.
    void* frames[4];
    ::backtrace(frames, 4);

    // A stack of its own, so that a stack overflow still reaches the handler.
    static std::vector<char> altStack(std::max<std::size_t>(SIGSTKSZ, 256 * 1024));
    stack_t ss{};
    ss.ss_sp = altStack.data();
    ss.ss_size = altStack.size();
    sigaltstack(&ss, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signo, &action, nullptr);
}

void SetStartReportMaker(bool start) {
    handlerSetup.startReportMaker = start;
}

}  // namespace tp::fatal
