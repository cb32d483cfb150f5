#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "errortrap/fatal_handler_p.h"
#include "system/page_files_p.h"

extern char** environ;

namespace tp::fatal {

HandlerSetup handlerSetup{{}, {}, true};

namespace {

constexpr int kExitCode = 1;
constexpr int kMaxFrames = 128;
constexpr int kMaxEnvironment = 4096;
constexpr int kReportTries = 16;

// The handler's working memory: it is entered once (see `entered`), so one of each will do.
std::atomic<bool> entered{false};
void* frames[kMaxFrames];
char reportPath[kPathMax];
char reportVariable[sizeof kReportVariable + kPathMax];
char* environment[kMaxEnvironment + 2];
char* arguments[2];
char buffer[4096];

// ---- text without the C library's formatting, which may allocate or lock ----

std::size_t Length(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

// Appends `text` to the string at `to` (capacity `size`), cut to fit; the new end.
char* Append(char* to, const char* end, const char* text) {
    while (*text != '\0' && to + 1 < end) *to++ = *text++;
    *to = '\0';
    return to;
}

char* AppendNumber(char* to, const char* end, unsigned long long n, unsigned base) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[n % base];
        n /= base;
    } while (n != 0);
    if (base == 16) to = Append(to, end, "0x");
    while (count > 0 && to + 1 < end) *to++ = digits[--count];
    *to = '\0';
    return to;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void WriteText(int fd, const char* text) {
    WriteAll(fd, text, Length(text));
}

// "name value\n" with the value in decimal or hexadecimal.
void WriteField(int fd, const char* name, unsigned long long value, unsigned base = 10) {
    char line[64];
    char* end = Append(line, line + sizeof line, name);
    end = Append(end, line + sizeof line, " ");
    end = AppendNumber(end, line + sizeof line, value, base);
    end = Append(end, line + sizeof line, "\n");
    WriteAll(fd, line, static_cast<std::size_t>(end - line));
}

// Copies a file of the process (/proc/self/...) into the report as it is.
void CopyFile(int fd, const char* path) {
    const int from = ::open(path, O_RDONLY | O_CLOEXEC);
    if (from < 0) return;
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!WriteAll(fd, buffer, static_cast<std::size_t>(n))) break;
    }
    ::close(from);
}

// Where the failure happened: the address of the instruction that failed.
unsigned long long FailedInstruction(void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc) return 0;
#if defined(__x86_64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

// Creates the raw report under a name of its own, for this user alone; -1 when it cannot.
int CreateReport() {
    for (int attempt = 0; attempt < kReportTries; ++attempt) {
        char* end = Append(reportPath, reportPath + kPathMax, handlerSetup.reportPrefix);
        end = AppendNumber(end, reportPath + kPathMax, static_cast<unsigned>(::getpid()), 10);
        if (attempt > 0) {
            end = Append(end, reportPath + kPathMax, "-");
            end = AppendNumber(end, reportPath + kPathMax, static_cast<unsigned>(attempt), 10);
        }
        Append(end, reportPath + kPathMax, ".txt");
        const int fd =
            ::open(reportPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void WriteReport(int fd, int signo, const siginfo_t* info, void* context) {
    WriteText(fd, "tagprint fatal signal report 1\n");
    WriteField(fd, "pid", static_cast<unsigned>(::getpid()));
    WriteField(fd, "signal", static_cast<unsigned>(signo));
    WriteField(fd, "code", static_cast<unsigned>(info ? info->si_code : 0));
    WriteField(fd, "address", reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr),
               16);
    WriteField(fd, "pc", FailedInstruction(context), 16);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    WriteField(fd, "time", static_cast<unsigned long long>(now.tv_sec));
    WriteText(fd, "program ");
    WriteText(fd, handlerSetup.program);
    WriteText(fd, "\n");
    const int count = ::backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i)
        WriteField(fd, "frame", reinterpret_cast<unsigned long long>(frames[i]), 16);
    // The memory figures and where every module lay, to name the frames' procedures by.
    WriteText(fd, "status\n");
    CopyFile(fd, "/proc/self/status");
    WriteText(fd, "maps\n");
    CopyFile(fd, "/proc/self/maps");
    WriteText(fd, "end of report\n");
}

// Starts the program afresh with the report's name in its environment; its process, or -1.
// A raw clone rather than fork(): fork runs the handlers registered with pthread_atfork and
// takes the allocator's locks, which the failed code may hold.
pid_t StartReportMaker() {
    char* end = Append(reportVariable, reportVariable + sizeof reportVariable, kReportVariable);
    end = Append(end, reportVariable + sizeof reportVariable, "=");
    Append(end, reportVariable + sizeof reportVariable, reportPath);
    int n = 0;
    environment[n++] = reportVariable;
    const std::size_t nameLength = Length(kReportVariable);
    for (char** e = environ; e && *e && n < kMaxEnvironment; ++e) {
        bool same = true;
        for (std::size_t i = 0; i <= nameLength && same; ++i)
            same = (*e)[i] == (i < nameLength ? kReportVariable[i] : '=');
        if (!same) environment[n++] = *e;
    }
    environment[n] = nullptr;
    arguments[0] = handlerSetup.program;
    arguments[1] = nullptr;

    const long child = ::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    if (child == 0) {
        // The signal being handled is blocked here, and a new program keeps the blocked set.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve("/proc/self/exe", arguments, environment);
        ::execve(handlerSetup.program, arguments, environment);
        ::_exit(127);
    }
    return child > 0 ? static_cast<pid_t>(child) : -1;
}

void Say(const char* first, const char* second = "") {
    WriteText(STDERR_FILENO, first);
    WriteText(STDERR_FILENO, second);
}

}  // namespace

void OnFatalSignal(int signo, siginfo_t* info, void* context) {
    // A failure of the handler itself ends the process: there is nobody left to report to.
    if (entered.exchange(true)) ::_exit(kExitCode);
    // Another process may now remove what the jobs of this one left.
    ReleasePageDirectoryLocks();

    const int report = CreateReport();
    if (report < 0) {
        Say("tagprint: fatal signal; its report could not be written to ", reportPath);
        Say("\n");
        ::_exit(kExitCode);
    }
    WriteReport(report, signo, info, context);
    ::close(report);
    if (!handlerSetup.startReportMaker) ::_exit(kExitCode);

    const pid_t maker = StartReportMaker();
    int status = 0;
    while (maker > 0 && ::waitpid(maker, &status, 0) < 0 && errno == EINTR) {
    }
    // The report maker removes the raw report once it has made the real one.
    if (::access(reportPath, F_OK) == 0) {
        Say("tagprint: fatal signal; the error report could not be made, its raw form is in ",
            reportPath);
        Say("\n");
    }
    ::_exit(kExitCode);
}

}  // namespace tp::fatal
