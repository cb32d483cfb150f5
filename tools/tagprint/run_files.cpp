#include "run_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "system/output_file.h"

namespace tp::cli {

void KeepInput(const std::string& path, const std::string& what) {
    if (path.empty() || path == "-") return;
    KeepAsInput(path, what + " " + path);
}

void RefuseOutputOverInput(const std::string& option, const std::string& path) {
    if (const std::optional<std::string> input = InputAt(path))
        throw Failure{
            option + " " + path + " is " + *input + ", which this run reads: give another file",
            kExitUsage};
}

void RefuseUnlessRegularFile(const std::string& option, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw Failure{"cannot read " + path + ": " + std::strerror(errno)};
    if (S_ISREG(st.st_mode)) return;
    const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                       : S_ISFIFO(st.st_mode) ? "a pipe"
                                              : "a device";
    throw Failure{option + " " + path + " is " + kind + ", not a file"};
}

}  // namespace tp::cli
