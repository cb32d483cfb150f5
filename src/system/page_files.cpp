#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "session/session_p.h"
#include "system/page_files_p.h"

namespace tp {

namespace {

constexpr std::string_view kPrefix = "tagprint-pages-";
constexpr const char* kLockName = "lock";

// The locks of the open directories, as descriptor + 1 (0: a free slot), where a fatal-signal
// handler can reach them without taking a mutex.
constexpr std::size_t kLockSlots = 64;
std::array<std::atomic<int>, kLockSlots> lockSlots{};

std::mutex openMutex;  // guards the session's list of open page directories
std::vector<const PageDirectory*>& OpenDirectories() {
    return TheSession().openPageDirectories;
}

// What a page directory may hold: the job's page files (fwp + minute + second, with a suffix
// when a name was taken, ".emf") and its lock. Anything else keeps the directory, which is then
// not the job's alone.
bool OwnFile(std::string_view name) {
    return name == kLockName || (name.starts_with("fwp") && name.ends_with(".emf"));
}

void RemoveDirectory(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        const int fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (OwnFile(entry->d_name)) ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

bool ProcessGone(int pid) {
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The process that made a page directory, from its name; 0 when the name is not one.
int OwnerOf(std::string_view name) {
    if (!name.starts_with(kPrefix)) return 0;
    name.remove_prefix(kPrefix.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
    int pid = 0;
    for (const char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

}  // namespace

std::unique_ptr<PageDirectory> PageDirectory::Create(const std::string& tempDir, Failure* failure) {
    RemoveStalePageDirectories(tempDir);
    std::string path =
        JoinPath(tempDir, std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX");
    auto fail = [&](const std::string& what, int error) {
        if (failure) *failure = {what, error, Failure::Step::Write};
        return nullptr;
    };
    if (!::mkdtemp(path.data())) return fail(tempDir, errno);  // made for the user alone
    const std::string lockPath = JoinPath(path, kLockName);
    const int lock =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (lock >= 0) ::close(lock);
        RemoveDirectory(path);
        return fail(lockPath, error);
    }
    return std::unique_ptr<PageDirectory>(new PageDirectory(std::move(path), lock));
}

PageDirectory::PageDirectory(std::string path, int lock) : path_(std::move(path)), lock_(lock) {
    for (auto& slot : lockSlots) {
        int free = 0;
        if (slot.compare_exchange_strong(free, lock + 1)) break;
    }
    std::lock_guard guard(openMutex);
    OpenDirectories().push_back(this);
}

PageDirectory::~PageDirectory() {
    {
        std::lock_guard guard(openMutex);
        auto& open = OpenDirectories();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
    for (auto& slot : lockSlots) {
        int mine = lock_ + 1;
        if (slot.compare_exchange_strong(mine, 0)) break;
    }
    // Removed while still locked, so that no other job takes it for a stale one meanwhile.
    RemoveDirectory(path_);
    ::close(lock_);
}

void RemoveStalePageDirectories(const std::string& tempDir, std::optional<int> ending) {
    DIR* dir = ::opendir(tempDir.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const int owner = OwnerOf(entry->d_name);
        if (owner == 0) continue;
        const bool gone = ending ? owner == *ending : owner != ::getpid() && ProcessGone(owner);
        if (!gone) continue;
        const std::string path = JoinPath(tempDir, entry->d_name);
        struct stat st {};
        // Only real directories of this user: a link or another user's directory is left alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        stale.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        // A lock somebody still holds (a child the gone process left running) keeps it.
        const int lock =
            ::open(JoinPath(path, kLockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue;
        }
        RemoveDirectory(path);
        if (lock >= 0) ::close(lock);
    }
}

void RemoveOpenPageDirectories() {
    std::lock_guard guard(openMutex);
    for (const PageDirectory* open : OpenDirectories()) RemoveDirectory(open->Path());
}

void ReleasePageDirectoryLocks() noexcept {
    for (auto& slot : lockSlots) {
        const int held = slot.exchange(0);
        if (held > 0) ::close(held - 1);
    }
}

}  // namespace tp
