#pragma once

#include <sanitizer/common_interface_defs.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

// What every fuzz target shares: a property that must hold for every input ends the run when it
// does not, so that the fuzzer keeps the input that broke it. The broken property is told where
// the sanitizers tell theirs, which stays open when a target's own output is shut off
// (-close_fd_mask). Messages the code under test writes for people are kept off the output.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            __sanitizer_report_error_summary(                                          \
                __FILE__ ":" FUZZ_LINE_TEXT(__LINE__) ": does not hold: " #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
#define FUZZ_LINE_TEXT(line) FUZZ_LINE_TEXT_(line)
#define FUZZ_LINE_TEXT_(line) #line

namespace tp::fuzz {

// Messages of bad input (alerts, warnings about a file) are what the code under test is meant
// to say; millions of them would only bury what the fuzzer finds.
inline void QuietMessages() {
    std::cerr.setstate(std::ios::badbit);
    setenv("TAGPRINT_NONINTERACTIVE", "1", 1);
}

// A file in memory for readers that take a path: one per target, rewritten for every input, so
// that no input touches the disk.
class MemoryFile {
  public:
    MemoryFile() : fd_(::memfd_create("fuzz-input", 0)) {
        FUZZ_CHECK(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // The file now holds `bytes` and nothing else; its path.
    const std::string& Holding(std::string_view bytes) {
        FUZZ_CHECK(::ftruncate(fd_, 0) == 0);
        FUZZ_CHECK(::pwrite(fd_, bytes.data(), bytes.size(), 0) ==
                   static_cast<ssize_t>(bytes.size()));
        return path_;
    }

  private:
    int fd_;
    std::string path_;
};

}  // namespace tp::fuzz
