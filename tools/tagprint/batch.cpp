#include "batch.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <thread>

#include "system/files.h"

namespace tp::cli {

namespace {

constexpr int kMaxJobs = 1024;

// How bad an exit status is: printed incomplete (a bitmap left out) is better than failed.
int Rank(int status) {
    return status == kExitOk ? 0 : status == kExitIncomplete ? 1 : 2;
}

int Worse(int a, int b) {
    return Rank(b) > Rank(a) ? b : a;
}

int JobsOf(const Options& options) {
    if (!options.has("jobs")) return AvailableCores();
    const std::string text = options.value("jobs");
    const bool digits = !text.empty() && text.size() <= 4 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    const int jobs = digits ? std::stoi(text) : 0;
    if (jobs < 1 || jobs > kMaxJobs)
        throw Failure{
            "--jobs " + text + ": give a number of workers from 1 to " + std::to_string(kMaxJobs),
            kExitUsage};
    return jobs;
}

// A counter of the documents taken, shared by the workers a run forks.
class SharedCounter {
  public:
    SharedCounter() {
        void* memory = ::mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) next_ = new (memory) std::atomic<std::size_t>(0);
    }
    ~SharedCounter() {
        if (next_) ::munmap(next_, sizeof(std::atomic<std::size_t>));
    }
    SharedCounter(const SharedCounter&) = delete;
    SharedCounter& operator=(const SharedCounter&) = delete;
    bool IsValid() const { return next_ != nullptr; }
    std::size_t Take() { return next_->fetch_add(1); }

  private:
    std::atomic<std::size_t>* next_ = nullptr;
};

// Runs documents from `counter` until none is left; the worst status.
int Work(const std::vector<Args>& lines, SharedCounter& counter,
         const std::function<int(const Args&)>& runOne, std::size_t most = SIZE_MAX) {
    int worst = kExitOk;
    for (std::size_t i, n = 0; n < most && (i = counter.Take()) < lines.size(); ++n) {
        worst = Worse(worst, runOne(lines[i]));
        // Each document's summary reaches the output as it is made, a line in one write.
        std::cout.flush();
    }
    return worst;
}

}  // namespace

std::vector<OptionSpec> EachOptions() {
    return {
        {{"--each"},
         "",
         "make each input a document of its own, as if it were printed alone; -o names each "
         "one's file with %n, the input's name without its extension (-o 'out/%n.pdf'). A "
         "document that fails is named on stderr and the others go on"},
        {{"--jobs"},
         "N",
         "with --each: make N documents at a time, each worker a process of its own (default: "
         "the cores this run may use)"},
    };
}

bool EachAsked(const Options& options) {
    return options.has("each");
}

std::string ExpandOutputName(const std::string& pattern, const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'n') {
            out += name;
            ++i;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string InputDocumentName(const std::string& input) {
    if (input == "-") return "stdin";
    std::string name = BaseName(input);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

int AvailableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

int RunEach(const Command& command, const Options& options,
            const std::function<int(const Args&)>& runOne) {
    if (options.has("jobs") && !options.has("each"))
        throw Failure{"--jobs goes with --each", kExitUsage};
    for (const char* single : {"preview", "spool", "format"}) {
        if (options.has(single))
            throw Failure{std::string("--each makes a document of each input: --") + single +
                              " makes one of all",
                          kExitUsage};
    }
    const int jobs = JobsOf(options);

    // The inputs: the values of the first input option given, then the operands.
    std::string inputOption;
    std::vector<std::string> inputs;
    for (const std::string& name : command.inputOptions) {
        if (options.has(name)) {
            inputOption = name;
            inputs = options.values(name);
            break;
        }
    }
    if (inputOption.empty() && !command.inputOptions.empty() && !options.positional().empty()) {
        std::string kinds;
        for (const std::string& name : command.inputOptions)
            kinds += (kinds.empty() ? "--" : ", --") + name;
        throw Failure{"the FILEs after the options are the inputs of an option of their kind (" +
                          kinds + "): give --" + command.inputOptions.front() + " " +
                          options.positional().front() + " ...",
                      kExitUsage};
    }
    for (const std::string& operand : options.positional()) inputs.push_back(operand);
    if (inputs.empty()) throw Failure{"--each needs the inputs to print", kExitUsage};

    std::vector<std::string> leaving = {"each", "jobs", "output", "text"};
    // The other input options stay: a definition's run of several data files keeps its
    // --definition.
    if (!inputOption.empty()) leaving.push_back(inputOption);
    const Args common = options.Rebuilt(command, leaving);
    std::map<std::string, std::string> written;  // output file: the input it is for
    std::vector<Args> lines;
    for (const std::string& input : inputs) {
        Args line = common;
        const std::string name = InputDocumentName(input);
        for (const auto& [option, flag] :
             {std::pair{"output", "-o"}, std::pair{"text", "--text"}}) {
            if (!options.has(option)) continue;
            const std::string pattern = options.value(option);
            if (inputs.size() > 1 && pattern.find("%n") == std::string::npos)
                throw Failure{std::string(flag) + " " + pattern + " names one file for " +
                                  std::to_string(inputs.size()) +
                                  " documents: put %n where each one's name goes (" + flag +
                                  " 'out/%n.pdf')",
                              kExitUsage};
            const std::string file = ExpandOutputName(pattern, name);
            const auto [known, fresh] = written.emplace(file, input);
            if (!fresh)
                throw Failure{known->second + " and " + input + " would both be written to " + file,
                              kExitUsage};
            line.push_back(flag);
            line.push_back(file);
        }
        if (inputOption.empty()) {
            line.push_back("--");
        } else {
            line.push_back("--" + inputOption);
        }
        line.push_back(input);
        lines.push_back(std::move(line));
    }

    SharedCounter counter;
    const std::size_t workers =
        std::min<std::size_t>(static_cast<std::size_t>(jobs), lines.size() - 1);
    if (workers <= 1 || !counter.IsValid()) {
        int worst = kExitOk;
        for (const Args& line : lines) worst = Worse(worst, runOne(line));
        return worst;
    }
    // The first document is made here: the workers then start from what it set up (the
    // calibration of a first run, the fonts found and opened) instead of each doing it again.
    int first = Work(lines, counter, runOne, 1);
    // Whatever is buffered now would otherwise be written once by every worker.
    std::cout.flush();
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (std::size_t w = 0; w < workers; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int worst = Work(lines, counter, runOne);
            std::cout.flush();
            std::fflush(nullptr);
            // The worker's copy of the program's state ends with it, as it is: nothing of the
            // parent's (its application object, its buffers) is run down twice.
            ::_exit(worst);
        }
        if (pid < 0) break;  // the workers forked so far take every document
        pids.push_back(pid);
    }
    int worst = first;
    // No worker could be made: the documents are made here, one after another.
    if (pids.empty()) worst = Work(lines, counter, runOne);
    for (const pid_t pid : pids) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) {
            worst = Worse(worst, WEXITSTATUS(status));
        } else {
            std::cerr << "tagprint " << command.name << ": a worker process ended by signal "
                      << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << " ("
                      << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "?")
                      << "): the document it was making is missing\n";
            worst = Worse(worst, kExitFailure);
        }
    }
    return worst;
}

}  // namespace tp::cli
