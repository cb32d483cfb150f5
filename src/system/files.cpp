#include "system/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/encoding.h"
#include "core/text.h"

namespace tp {

namespace {

namespace fs = std::filesystem;

std::string HomeDir() {
    std::string home = GetEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

namespace {

// A reader that went away (the spooler, a pager) must end the job with a message, not kill the
// program: SIGPIPE is held back while writing to a pipe or socket, and one that the write raised
// is taken off again so that it is never delivered.
class PipeSignalHeld {
  public:
    PipeSignalHeld() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~PipeSignalHeld() {
        if (broken && !wasPending_) {
            const timespec now{};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
    bool broken = false;

  private:
    sigset_t pipe_, old_;
    bool wasPending_ = false;
};

}  // namespace

bool WriteAll(int fd, std::string_view data) {
    struct stat st {};
    std::optional<PipeSignalHeld> held;
    if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) held.emplace();
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (held) held->broken = errno == EPIPE;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string GetWinDir() {
    std::string dir = GetEnv("TAGPRINT_SYSDIR");
    if (dir.empty()) {
        const std::string xdg = GetEnv("XDG_CONFIG_HOME");
        dir = JoinPath(xdg.empty() ? JoinPath(HomeDir(), ".config") : xdg, "tagprint");
    }
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    MakeDir(dir);
    return dir;
}

std::string TempDir() {
    std::string dir;
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        dir = GetEnv(name);
        if (!dir.empty()) break;
    }
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    if (dir.empty() || !IsDir(dir)) return GetWinDir();
    return dir;
}

std::string TransferDir() {
    const std::string dir = GetEnv("TAGPRINT_TRANSFER");
    return dir.empty() ? JoinPath(HomeDir(), "transfer") : dir;
}

std::string CurDir() {
    std::error_code ec;
    const fs::path path = fs::current_path(ec);
    return ec ? std::string() : path.string();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ReadFile(const std::string& path, Failure* failure) {
    auto file = InputFile::Open(path, failure);
    if (!file) return std::nullopt;
    std::string content;
    content.reserve(file->Size());
    char buffer[65536];
    while (const std::size_t n = file->Read(buffer, sizeof buffer)) content.append(buffer, n);
    if (file->ReadError() != 0) {
        if (failure) *failure = {path, file->ReadError()};
        return std::nullopt;
    }
    return content;
}

std::optional<InputFile> InputFile::Open(const std::string& path, Failure* failure) {
    auto fail = [&](int error) {
        if (failure) *failure = {path, error};
        return std::nullopt;
    };
    // Opened without waiting: a pipe with no program writing to it would block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        if (failure) {
            *failure = {path, 0, Failure::Step::Read,
                        S_ISFIFO(st.st_mode) ? "it is a pipe, not a file" : "it is no file"};
        }
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return InputFile(fd, static_cast<std::size_t>(st.st_size));
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), readError_(other.readError_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        readError_ = other.readError_;
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* into, std::size_t count) {
    if (fd_ < 0 || count == 0) return 0;
    ssize_t n;
    do {
        n = ::read(fd_, into, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) readError_ = errno;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool InputFile::Rewind() {
    return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool DeleteFile(const std::string& path) {
    if (!FileExists(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool MakeDir(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return IsDir(path);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::vector<std::string> ResourcePath() {
    std::vector<std::string> dirs;
    const std::string env = GetEnv("TAGPRINT_RESOURCES");
    // Several directories may be given, separated as in PATH.
    std::size_t start = 0;
    while (start <= env.size() && !env.empty()) {
        const auto colon = env.find(':', start);
        const std::string part = env.substr(start, colon - start);
        if (!part.empty()) dirs.push_back(part);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // The library's own folder: an installed copy, or the build tree, which is laid out alike.
    std::error_code ec;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ResourcePath), &info) != 0 && info.dli_fname != nullptr) {
        const fs::path library = fs::weakly_canonical(info.dli_fname, ec);
        dirs.push_back((library.parent_path() / TAGPRINT_LIB_TO_DATA).lexically_normal().string());
    }
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        dirs.push_back(exe.parent_path().string());
        dirs.push_back((exe.parent_path() / TAGPRINT_BIN_TO_DATA).lexically_normal().string());
        dirs.push_back(
            (exe.parent_path() / TAGPRINT_BUILD_BIN_TO_DATA).lexically_normal().string());
    }
    return dirs;
}

}  // namespace tp
