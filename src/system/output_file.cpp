#include "system/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/text.h"
#include "session/session_p.h"
#include "system/files.h"

namespace tp {

// The output files' part of the session: the inputs no output may be written over, and the
// settings locks this process holds.
struct OutputState {
    struct Input {
        dev_t device = 0;
        ino_t inode = 0;
        std::string what;
    };
    std::vector<Input> inputs;
    struct Held {
        int fd = -1;
        int count = 0;
    };
    std::map<std::string, Held> locks;  // lock file -> its descriptor
    // The directories already swept of what gone runs left: once each a process, as a run of
    // thousands of documents into one folder (--each) would read it whole for every one.
    std::set<std::string> swept;

    OutputState() = default;
    OutputState(const OutputState&) = delete;
    OutputState& operator=(const OutputState&) = delete;
    ~OutputState() {
        for (auto& [path, held] : locks) ::close(held.fd);
    }
};

namespace {

OutputState& State() {
    return FirstUse(TheSession().outputs);
}

using Step = Failure::Step;

// A temporary file's name: "." + the target's name (its first bytes) + ".tp" + process + "-" +
// count + what it holds. The count makes the names of one process unique; it never starts again.
std::atomic<unsigned> nameCounter{0};
constexpr std::size_t kNameBytesKept = 64;
constexpr std::string_view kBeingWritten = ".tmp";  // also a settings file's whole new content
constexpr std::string_view kWholeDocument = ".part";
constexpr std::string_view kNameMark = ".tp";

std::string CutName(std::string_view base) {
    if (base.size() <= kNameBytesKept) return std::string(base);
    std::size_t end = kNameBytesKept;
    while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
    return std::string(base.substr(0, end));
}

std::string TempName(const std::string& dir, const std::string& base, std::string_view suffix) {
    return JoinPath(dir, "." + CutName(base) + std::string(kNameMark) + std::to_string(::getpid()) +
                             "-" + std::to_string(nameCounter.fetch_add(1)) + std::string(suffix));
}

// What a temporary name tells: the target's name (cut), the process that wrote it and whether
// its content is a whole document.
struct Leftover {
    std::string target;
    long pid = 0;
    bool whole = false;
};

bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == s.npos;
}

std::optional<Leftover> LeftoverOf(std::string_view name) {
    if (!name.starts_with('.')) return std::nullopt;
    Leftover left;
    if (name.ends_with(kWholeDocument)) {
        left.whole = true;
        name.remove_suffix(kWholeDocument.size());
    } else if (name.ends_with(kBeingWritten)) {
        name.remove_suffix(kBeingWritten.size());
    } else {
        return std::nullopt;
    }
    const std::size_t mark = name.rfind(kNameMark);
    if (mark == std::string_view::npos || mark < 2) return std::nullopt;
    const std::string_view numbers = name.substr(mark + kNameMark.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || !AllDigits(numbers.substr(0, dash)) ||
        !AllDigits(numbers.substr(dash + 1)))
        return std::nullopt;
    left.pid = std::stol(std::string(numbers.substr(0, dash)));
    left.target = std::string(name.substr(1, mark - 1));
    return left;
}

bool ProcessGone(long pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// "report.pdf" kept from process 812 as "report.recovered-812.pdf" (then "-812-2" ...).
std::string RecoveredName(const std::string& target, long pid, int attempt) {
    const std::size_t dot = target.rfind('.');
    const bool extension = dot != std::string::npos && dot > 0;
    std::string name = extension ? target.substr(0, dot) : target;
    name += ".recovered-" + std::to_string(pid);
    if (attempt > 0) name += "-" + std::to_string(attempt + 1);
    return extension ? name + target.substr(dot) : name;
}

// Renames without ever replacing: false with errno EEXIST when `to` is taken.
bool RenameNew(int fromDir, const std::string& from, int toDir, const std::string& to) {
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a new link claims the name as exclusively.
    if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) return false;
    ::unlinkat(fromDir, from.c_str(), 0);
    return true;
}

// What runs that are gone left in `dir`: a half-written file is removed; a whole document that
// was not put in its place is kept under a name of its own, and said.
void SweepLeftovers(const std::string& dir) {
    if (!State().swept.insert(dir.empty() ? std::string(".") : dir).second) return;
    DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
    if (listing == nullptr) return;
    const int fd = ::dirfd(listing);
    std::vector<std::pair<std::string, Leftover>> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (auto left = LeftoverOf(entry->d_name)) found.emplace_back(entry->d_name, *left);
    }
    for (const auto& [name, left] : found) {
        if (left.pid == ::getpid() || !ProcessGone(left.pid)) continue;
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        if (!left.whole) {
            ::unlinkat(fd, name.c_str(), 0);
            continue;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string kept = RecoveredName(left.target, left.pid, attempt);
            if (RenameNew(fd, name, fd, kept)) {
                const std::string shown = dir == "." ? std::string() : dir;
                std::cerr << "tagprint: "
                          << EscapeControls(
                                 "a run killed as it put its document in place left it "
                                 "whole beside " +
                                 JoinPath(shown, left.target) + ": it is kept as " +
                                 JoinPath(shown, kept))
                          << std::endl;
                break;
            }
            if (errno != EEXIST) break;
        }
    }
    ::closedir(listing);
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
        const std::string text(target, static_cast<std::size_t>(n));
        const std::string next = text.front() == '/' ? text : JoinPath(DirName(current), text);
        // A link the system resolves itself (/dev/stdout to a pipe: "pipe:[4711]") names no
        // path: the link is the way to its file.
        struct stat nextSt {
        }, resolved{};
        if (::lstat(next.c_str(), &nextSt) != 0 && ::stat(current.c_str(), &resolved) == 0)
            return current;
        current = next;
    }
    return current;
}

void SyncDir(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A file without a name in `dir` for reading and writing; -1 with errno when the directory
// refuses one (errno EOPNOTSUPP and its kin when the file system has no unnamed files).
int UnnamedFile(const std::string& dir) {
    return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file `fd` the name `name`; 0 or the reason it could not.
int NameUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc the descriptor names the file itself (allowed to privileged users).
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno;
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Copies the whole of `from` (from its start) to `to`; 0 or the reason.
int CopyAll(int from, int to) {
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(n))))
            return errno != 0 ? errno : EIO;
        at += n;
    }
}

}  // namespace

void KeepAsInput(const std::string& path, const std::string& what) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    State().inputs.push_back({st.st_dev, st.st_ino, what});
}

std::optional<std::string> InputAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    for (const OutputState::Input& input : State().inputs) {
        if (input.device == st.st_dev && input.inode == st.st_ino) return input.what;
    }
    return std::nullopt;
}

void ForgetInputs() {
    State().inputs.clear();
}

struct OutputFile::Impl {
    // How the content reaches the target: by a rename over it, copied into it in place (a file
    // other names share), or written to it as a stream (a device, a pipe).
    enum class Way { Replace, InPlace, Stream };

    Kind kind = Kind::Document;
    std::string path;    // the target as asked for, and as messages name it
    std::string target;  // the file written, links followed
    NameOf nameOf;       // numbered names: how each is made
    int first = 1;
    Way way = Way::Replace;
    bool exists = false;  // the target is there (its mode and owner are kept)
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    int fd = -1;        // the content: the temporary file, or a private copy for in place
    std::string named;  // the temporary file's name when the file system has no unnamed files
    int stream = -1;    // the device or pipe
    std::uint64_t size = 0;
    std::optional<Failure> failure;
    bool committed = false;

    bool Fail(int error, Step step, std::string problem = {}) {
        if (!failure) failure = Failure{path, error, step, std::move(problem)};
        Release();
        return false;
    }

    void Release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!named.empty()) ::unlink(named.c_str());
        named.clear();
        if (stream >= 0) ::close(stream);
        stream = -1;
    }

    bool MakeTemporary();
    bool MakePrivateCopy();
    bool OpenStream(bool pipe);
    bool PutInPlace();
    bool CopyInPlace();
};

bool OutputFile::Impl::MakeTemporary() {
    const std::string dir = DirName(target);
    fd = UnnamedFile(dir);
    if (fd >= 0) return true;
    const Step step = exists ? Step::Write : Step::Create;
    if (!NoUnnamedFiles(errno)) return Fail(errno, step);
    // A named file, made exclusively so that one planted there is never written through.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        named = TempName(dir, BaseName(target), kBeingWritten);
        fd = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) return true;
    named.clear();
    return Fail(errno, step);
}

// The content of a target written in place is kept in the temporary directory until it is
// whole, so that the target is touched only by a whole document.
bool OutputFile::Impl::MakePrivateCopy() {
    const std::string dir = TempDir();
    fd = UnnamedFile(dir);
    if (fd < 0 && NoUnnamedFiles(errno)) {
        std::string pattern = JoinPath(dir, "tagprint-out-XXXXXX");
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(pattern.c_str());
    }
    if (fd >= 0) return true;
    return Fail(errno, Step::Write, "its copy in " + dir);
}

bool OutputFile::Impl::OpenStream(bool pipe) {
    // A pipe is opened without waiting: with no program reading it the open fails at once
    // instead of blocking the run for ever.
    stream =
        ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (pipe ? O_NONBLOCK : 0), 0666);
    if (stream < 0) {
        if (pipe && errno == ENXIO) return Fail(0, Step::Open, "it is a pipe no program reads");
        return Fail(errno, Step::Open);
    }
    if (pipe) ::fcntl(stream, F_SETFL, ::fcntl(stream, F_GETFL) & ~O_NONBLOCK);
    return MakePrivateCopy();
}

bool OutputFile::Impl::PutInPlace() {
    // The data reaches the disk before the rename makes it the target, so a crash leaves the old
    // file or the whole new one; the disk's late failures show here.
    if (::fsync(fd) != 0) return Fail(errno, Step::Write);
    if (exists && (uid != ::geteuid() || gid != ::getegid())) {
        // The owner where the user may give it, else the group where the user belongs to it.
        if (::fchown(fd, uid, gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), gid);
    }
    // After the owner, which may clear set-id bits; the umask narrowed the creation mode.
    if (::fchmod(fd, mode) != 0) return Fail(errno, Step::Write);

    const std::string dir = DirName(target);
    const std::string base = BaseName(target);
    const std::string_view holds = kind == Kind::Document ? kWholeDocument : kBeingWritten;
    std::string whole;
    if (named.empty()) {
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            whole = TempName(dir, base, holds);
            error = NameUnnamed(fd, whole);
        }
        if (error != 0) return Fail(error, Step::Write);
    } else if (holds != kBeingWritten) {
        whole = TempName(dir, base, holds);
        if (!RenameNew(AT_FDCWD, named, AT_FDCWD, whole)) return Fail(errno, Step::Write);
        named.clear();
    } else {
        whole = std::exchange(named, std::string());
    }
    const int closing = ::close(fd);
    fd = -1;
    auto failed = [&](int error, Step step) {
        ::unlink(whole.c_str());
        return Fail(error, step);
    };
    if (closing != 0 && errno != EINTR) return failed(errno, Step::Write);

    if (nameOf) {
        // The first free number is taken: a name another job took is never written over.
        for (int number = first;; ++number) {
            if (number - first >= 1000000) return failed(EEXIST, Step::Create);
            const std::string candidate = nameOf(number);
            if (RenameNew(AT_FDCWD, whole, AT_FDCWD, candidate)) {
                path = target = candidate;
                break;
            }
            if (errno != EEXIST) return failed(errno, Step::Create);
        }
    } else if (::rename(whole.c_str(), target.c_str()) != 0) {
        return failed(errno, Step::Replace);
    }
    SyncDir(DirName(target));
    return true;
}

bool OutputFile::Impl::CopyInPlace() {
    int to = stream;
    if (way == Way::InPlace) {
        to = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (to < 0) return Fail(errno, Step::Write);
    }
    int error = CopyAll(fd, to);
    if (error == 0 && way == Way::InPlace && ::fsync(to) != 0) error = errno;
    if (::close(to) != 0 && error == 0 && errno != EINTR) error = errno;
    stream = -1;
    if (error != 0) return Fail(error, Step::Write);
    Release();
    return true;
}

OutputFile::OutputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OutputFile::OutputFile(OutputFile&& other) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Abandon();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

OutputFile::~OutputFile() {
    Abandon();
}

OutputFile OutputFile::Open(const std::string& path, Kind kind) {
    auto impl = std::make_unique<Impl>();
    Impl& f = *impl;
    f.kind = kind;
    f.path = path;
    if (path.empty()) {
        f.Fail(ENOENT, Step::Create);
        return OutputFile(std::move(impl));
    }
    f.target = FollowLinks(path);
    struct stat st {};
    f.exists = ::stat(f.target.c_str(), &st) == 0;
    if (!f.exists) {
        f.mode = NewFileMode();
    } else if (S_ISDIR(st.st_mode)) {
        f.Fail(EISDIR, Step::Open);
        return OutputFile(std::move(impl));
    } else if (const std::optional<std::string> input = InputAt(f.target)) {
        f.Fail(0, Step::Write, "it is " + *input + ", which this run reads");
        return OutputFile(std::move(impl));
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ||
               S_ISSOCK(st.st_mode)) {
        // A device or a pipe: a file renamed over it would replace the device itself.
        f.way = Impl::Way::Stream;
        f.OpenStream(S_ISFIFO(st.st_mode));
        return OutputFile(std::move(impl));
    } else if (!S_ISREG(st.st_mode)) {
        f.Fail(EINVAL, Step::Open);
        return OutputFile(std::move(impl));
    } else if (::faccessat(AT_FDCWD, f.target.c_str(), W_OK, AT_EACCESS) != 0) {
        // Whoever may not write the file may not replace it either, whatever the directory says.
        f.Fail(errno, Step::Write);
        return OutputFile(std::move(impl));
    } else {
        f.mode = st.st_mode & 07777;
        f.uid = st.st_uid;
        f.gid = st.st_gid;
        // Other names of the file would keep the old content after a rename.
        if (st.st_nlink > 1) f.way = Impl::Way::InPlace;
    }
    if (f.way == Impl::Way::InPlace) {
        f.MakePrivateCopy();
    } else {
        SweepLeftovers(DirName(f.target));
        f.MakeTemporary();
    }
    return OutputFile(std::move(impl));
}

OutputFile OutputFile::OpenNumbered(NameOf nameOf, int first, Kind kind) {
    auto impl = std::make_unique<Impl>();
    Impl& f = *impl;
    f.kind = kind;
    f.first = first;
    f.path = f.target = nameOf(first);
    f.nameOf = std::move(nameOf);
    f.mode = NewFileMode();
    SweepLeftovers(DirName(f.target));
    f.MakeTemporary();
    return OutputFile(std::move(impl));
}

bool OutputFile::Write(std::string_view bytes) {
    if (!IsOpen()) return false;
    if (!WriteAll(impl_->fd, bytes)) return impl_->Fail(errno != 0 ? errno : EIO, Step::Write);
    impl_->size += bytes.size();
    return true;
}

std::size_t OutputFile::ReadBack(std::uint64_t at, char* into, std::size_t count) const {
    if (!IsOpen()) return 0;
    ssize_t n = 0;
    do {
        n = ::pread(impl_->fd, into, count, static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::uint64_t OutputFile::Size() const {
    return impl_ ? impl_->size : 0;
}

bool OutputFile::Commit() {
    if (!impl_) return false;
    Impl& f = *impl_;
    if (f.committed) return true;
    if (!IsOpen()) return false;
    const bool put = f.way == Impl::Way::Replace ? f.PutInPlace() : f.CopyInPlace();
    if (!put) return false;
    f.committed = true;
    return true;
}

void OutputFile::Abandon() {
    if (impl_ && !impl_->committed) impl_->Release();
}

bool OutputFile::IsOpen() const {
    return impl_ && !impl_->committed && !impl_->failure && impl_->fd >= 0;
}

bool OutputFile::IsCommitted() const {
    return impl_ && impl_->committed;
}

const std::optional<Failure>& OutputFile::WhatFailed() const {
    static const std::optional<Failure> kNone;
    return impl_ ? impl_->failure : kNone;
}

const std::string& OutputFile::Path() const {
    static const std::string kNone;
    return impl_ ? impl_->path : kNone;
}

std::optional<Failure> ReplaceFile(const std::string& path, std::string_view content) {
    OutputFile file = OutputFile::Open(path, OutputFile::Kind::Settings);
    if (file.Write(content)) file.Commit();
    return file.WhatFailed();
}

bool WriteFileAtomic(const std::string& path, std::string_view content) {
    return !ReplaceFile(path, content);
}

SettingsLock::SettingsLock(const std::string& settingsFile) {
    if (settingsFile.empty()) return;
    const std::string file = FollowLinks(settingsFile);
    const std::string lockFile = JoinPath(DirName(file), "." + BaseName(file) + ".lock");
    auto& locks = State().locks;
    if (auto held = locks.find(lockFile); held != locks.end()) {
        ++held->second.count;
        key_ = lockFile;
        return;
    }
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Another user's lock file is locked through a descriptor for reading.
    if (fd < 0 && errno == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return;
        }
    }
    locks[lockFile] = {fd, 1};
    key_ = lockFile;
}

SettingsLock::~SettingsLock() {
    if (key_.empty()) return;
    auto& locks = State().locks;
    const auto held = locks.find(key_);
    if (held == locks.end() || --held->second.count > 0) return;
    ::flock(held->second.fd, LOCK_UN);
    ::close(held->second.fd);
    locks.erase(held);
}

}  // namespace tp
