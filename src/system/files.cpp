#include "system/files.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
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

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Temporary names of a replacement: "." + the file's name + ".tmp" + process id + "-" + count.
std::string TempPrefix(const std::string& base) {
    return "." + base + ".tmp";
}

std::string TempName(const std::string& dir, const std::string& base) {
    static std::atomic<unsigned> counter{0};
    return JoinPath(dir, TempPrefix(base) + std::to_string(getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)));
}

// Removes the temporary names of `base` in `dir` whose process is gone: what a replacement
// killed between naming its new content and renaming it left behind.
void RemoveStaleTemps(const std::string& dir, const std::string& base) {
    const std::string prefix = TempPrefix(base);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos ||
            rest.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
}

// Where a path that may be a link (or a chain of them) finally points; the path itself when it
// is none. A dangling link gives the file it names, so writing creates that file.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target - 1);
        if (n <= 0) return current;
        const std::string next(target, static_cast<std::size_t>(n));
        current = next.front() == '/' ? next : JoinPath(DirName(current), next);
    }
    return current;
}

// The content written into a file without a name in `dir` and given the name `named`, or a
// failure. Without support for unnamed files (some file systems), a named one is written.
std::optional<int> WriteUnnamed(const std::string& dir, const std::string& named, mode_t mode,
                                std::string_view content) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        // O_EXCL refuses a name that exists, so a planted file is never written through.
        fd = ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return errno;
    }
    // The umask narrowed the creation mode; the replacement keeps the old file's permissions.
    int error = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, content) || ::fsync(fd) != 0) error = errno;
    if (!error && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0)
            error = errno;
    }
    if (::close(fd) != 0 && !error) error = errno;
    if (error && !unnamed) ::unlink(named.c_str());
    if (error) return error;
    return std::nullopt;
}

void SyncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return fail(error);
    }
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

std::optional<Failure> ReplaceFile(const std::string& path, std::string_view content) {
    if (path.empty()) return Failure{path, ENOENT, Failure::Step::Write};
    const std::string target = FollowLinks(path);
    if (IsDir(target)) return Failure{path, EISDIR, Failure::Step::Write};
    const std::string dir = DirName(target);
    const std::string base = BaseName(target);

    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        // A new file gets what the umask leaves of read and write for everybody.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    RemoveStaleTemps(dir, base);
    const std::string named = TempName(dir, base);
    if (const std::optional<int> error = WriteUnnamed(dir, named, mode, content))
        return Failure{path, *error, Failure::Step::Write};
    if (::rename(named.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(named.c_str());
        return Failure{path, error, Failure::Step::Write};
    }
    SyncDir(dir);
    return std::nullopt;
}

bool WriteFileAtomic(const std::string& path, std::string_view content) {
    return !ReplaceFile(path, content);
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
