#include <malloc.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <boost/stacktrace.hpp>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/encoding.h"
#include "errors/open_tables.h"
#include "errortrap/system_facts_p.h"
#include "system/files.h"

namespace tp {

namespace {

// The first value of a "key : value" line in a /proc file, "" when missing.
std::string ProcValue(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The key is compared as a prefix of the line: "VmHWM" finds "VmHWM:   12345 kB", and the
        // padding is cut off below, giving "12345 kB".
        if (line.compare(0, key.size(), key) != 0) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        const std::size_t first = value.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return {};
}

ReportClock Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void AddOsVersion(ErrorReportFacts& facts) {
    utsname u{};
    if (uname(&u) != 0) return;
    // "6.1.0-18-amd64": major, minor and the patch level as the build number.
    int numbers[3] = {0, 0, 0};
    std::istringstream in(u.release);
    // A release with fewer numbers, such as "6.1-rc3", fails at "-rc3" and leaves 0 as the build.
    for (int& n : numbers) {
        if (!(in >> n)) break;
        if (in.peek() == '.') in.get();
    }
    facts.nOsMajor = numbers[0];
    facts.nOsMinor = numbers[1];
    facts.nOsBuild = numbers[2];
}

void AddWindows(ErrorReportFacts& facts) {
    // Widgets need a QApplication; with no application object, or a plain QCoreApplication, there
    // are no titles to list.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle().isEmpty()) continue;
        facts.aWindowTitles.push_back(Utf8ToAnsi(w->windowTitle().toStdString()));
    }
}

void AddSources(ErrorReportFacts& facts) {
    const OpenTables& tables = RegisteredOpenTables();
    facts.aDrivers = tables.drivers;
    if (tables.list) facts.aTables = tables.list();
}

void AddMemory(ErrorReportFacts& facts) {
    const struct mallinfo2 m = mallinfo2();
    // Large blocks that malloc maps on their own are not counted in uordblks, so hblkhd is added.
    facts.tMemory.nInUse = static_cast<long long>(m.uordblks + m.hblkhd);
    const std::string hwm = ProcValue("/proc/self/status", "VmHWM");  // "12345 kB"
    // atoll stops at " kB"; a missing line gives 0.
    facts.tMemory.nHighest = std::atoll(hwm.c_str()) * 1024;
}

}  // namespace

std::string ProcedureName(const std::string& demangled) {
    std::string name = demangled;
    // Compiler-made copies of a function ("f(int) [clone .cold]") are the same procedure.
    const std::size_t clone = name.find(" [clone ");
    if (clone != std::string::npos) name.erase(clone);
    for (const char* suffix : {" const", " &", " &&", " volatile"}) {
        const std::string s(suffix);
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.erase(name.size() - s.size());
        }
    }
    if (name.empty() || name.back() != ')') return name;
    int depth = 0;
    // Walks back from the last ')' to its own '(', so parentheses inside the arguments are passed
    // over: "f(void (*)(int))" becomes "f".
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return i == 0 ? name : name.substr(0, i);
    }
    return name;
}

// The list is emptied at each level of the trap, so what stays begins outside the outermost one:
// CurrentStack, ErrorDialog, Play, main gives Play, main.
std::vector<StackFrame> CurrentStack() {
    std::vector<StackFrame> frames;
    const boost::stacktrace::stacktrace trace;
    for (const boost::stacktrace::frame& f : trace) {
        const std::string name = f.name();
        // Everything up to the trap's entry is the trap at work; start again after it.
        if (name.find("boost::stacktrace") != std::string::npos ||
            name.find("tp::CurrentStack") != std::string::npos ||
            name.find("tp::ErrorDialog(") != std::string::npos ||
            name.find("::HandleError(") != std::string::npos) {
            frames.clear();
            continue;
        }
        frames.push_back({ProcedureName(name), static_cast<int>(f.source_line())});
    }
    return frames;
}

std::vector<StackFrame> StackOfTrace(const std::vector<void*>& trace) {
    std::vector<StackFrame> frames;
    for (void* address : trace) {
        // A return address lies just after its call; one byte back is within the call's line.
        const boost::stacktrace::frame f(static_cast<const char*>(address) - 1);
        const std::string name = f.name();
        if (name.find("tp::ErrorRecord::ErrorRecord") != std::string::npos ||
            name.find("tp::RecordOf(") != std::string::npos ||
            name.find("TraceHere") != std::string::npos) {
            frames.clear();
            continue;
        }
        frames.push_back({ProcedureName(name), static_cast<int>(f.source_line())});
    }
    return frames;
}

ErrorReportFacts GatherReportFacts(const std::vector<StackFrame>& stack) {
    ErrorReportFacts facts;
    std::error_code ec;
    // When the program file was deleted while running, the link ends in " (deleted)", so the path
    // is kept but no size is found.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        facts.cProgramPath = exe.string();
        const auto size = std::filesystem::file_size(exe, ec);
        if (!ec) facts.nProgramSize = static_cast<long long>(size);
    }
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        // The soft limit may be "unlimited", a value too large for an int, hence the cap of
        // 1073741824.
        facts.nHandleCount = static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 30));
    }
    facts.tClock = Now();
    facts.aStack = stack;
    facts.cCpu = ProcValue("/proc/cpuinfo", "model name");
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        facts.nMemoryKb = static_cast<long long>(info.totalram) * info.mem_unit / 1024;
    }
    AddOsVersion(facts);
    AddWindows(facts);
    for (const StackFrame& f : stack) {
        if (!f.cName.empty()) facts.aProcedures.push_back({f.cName, {}, {}});
        // Levels without a name do not count towards the 72; aStack keeps them all.
        if (facts.aProcedures.size() == 72) break;
    }
    AddSources(facts);
    AddMemory(facts);
    return facts;
}

}  // namespace tp
