#include "pdf/sink.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/text.h"

namespace tp::pdf {

Sink::~Sink() = default;

std::string Sink::Error() const {
    return failure_ ? failure_->Text() : std::string();
}

bool Sink::Fail(Failure failure) {
    if (!failure_) failure_ = std::move(failure);
    return false;
}

namespace {

using Step = Failure::Step;

// Gives the unnamed file `fd` a fresh name made from `pattern` (its "XXXXXX" replaced), which
// `pattern` then holds; 0 or the reason it could not.
int LinkUnnamed(int fd, std::string& pattern) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const std::size_t x = pattern.rfind("XXXXXX");
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        for (std::size_t i = 0; i < 6; ++i) {
            seed = seed * 1103515245u + 12345u + static_cast<unsigned>(attempt);
            name[x + i] = kLetters[(seed >> 16) % (sizeof kLetters - 1)];
        }
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            pattern = name;
            return 0;
        }
        // Without /proc the descriptor names the file itself (allowed to privileged users).
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            pattern = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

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
    bool broken = false;

  private:
    sigset_t pipe_, old_;
    bool wasPending_ = false;
};

// Writes to a file descriptor; with a part file, Finish renames it over the target.
class DescriptorSink : public Sink {
  public:
    // `name` is what messages call the output; `part` the part file to rename over `target`
    // (both empty when the output is written directly).
    // `unnamed`: the part file has no name yet (it is given `part` at Finish), so a job killed
    // before it finished leaves nothing behind.
    DescriptorSink(int fd, std::string name, std::string part = {}, std::string target = {},
                   bool unnamed = false)
        : fd_(fd),
          name_(std::move(name)),
          part_(std::move(part)),
          target_(std::move(target)),
          unnamed_(unnamed) {
        struct stat st {};
        pipe_ = ::fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
    }
    explicit DescriptorSink(Failure failure) { Fail(std::move(failure)); }
    ~DescriptorSink() override {
        if (!finished_) Abandon();
    }

    bool Write(std::string_view bytes) override {
        if (WhatFailed() || fd_ < 0) return Stop({name_, 0, Step::Write, "it is closed"});
        std::optional<PipeSignalHeld> held;
        if (pipe_) held.emplace();
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                if (held) held->broken = error == EPIPE;
                return Stop({name_, error, Step::Write});
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    bool Finish() override {
        if (finished_) return !WhatFailed();
        if (WhatFailed() || fd_ < 0) {
            Abandon();
            return false;
        }
        // A regular file's data reaches the disk before the rename makes it the output, so a
        // crash leaves the old file or the whole new one; the disk's late failures show here.
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd_) != 0) {
            return Stop({name_, errno, Step::Write});
        }
        if (unnamed_) {
            const int error = LinkUnnamed(fd_, part_);
            if (error != 0) return Stop({name_, error, Step::Write});
            unnamed_ = false;
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return Stop({name_, errno, Step::Write});
        if (!part_.empty() && ::rename(part_.c_str(), target_.c_str()) != 0) {
            return Stop({name_, errno, Step::Replace});
        }
        part_.clear();
        finished_ = true;
        return true;
    }

    void Abandon() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        // An unnamed file has no name to remove: closing it was its end.
        if (!part_.empty() && !unnamed_) ::unlink(part_.c_str());
        part_.clear();
        finished_ = true;
    }

  private:
    // Keeps the failure and gives the document up.
    bool Stop(Failure failure) {
        Fail(std::move(failure));
        Abandon();
        return false;
    }

    int fd_ = -1;
    std::string name_, part_, target_;
    bool pipe_ = false, finished_ = false, unnamed_ = false;
};

class StringSink : public Sink {
  public:
    explicit StringSink(std::string& out) : out_(out) {}
    bool Write(std::string_view bytes) override {
        out_.append(bytes);
        return true;
    }
    bool Finish() override { return true; }
    void Abandon() override {}

  private:
    std::string& out_;
};

mode_t NewFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::unique_ptr<Sink> FileSink(const std::string& path) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            return std::make_unique<DescriptorSink>(Failure{path, errno, Step::Open});
        }
        return std::make_unique<DescriptorSink>(fd, path);
    }
    // A link is written through: its target is replaced and the link stays.
    std::string target = path;
    if (exists) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    // The directory with its "/", empty for a file of the current directory.
    const std::string base = BaseName(target);
    const std::string dir = target.substr(0, target.size() - base.size());
    std::string part = dir + "." + base + ".XXXXXX.part";
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    // The document is written into a file without a name, so a killed job leaves no part file;
    // file systems without unnamed files get a named one, removed on every path but a kill.
    const int unnamedFd =
        ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamedFd >= 0) {
        ::fchmod(unnamedFd, mode);
        return std::make_unique<DescriptorSink>(unnamedFd, path, part, target, true);
    }
    const int fd = ::mkostemps(part.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        return std::make_unique<DescriptorSink>(Failure{path, errno, Step::Create});
    }
    ::fchmod(fd, mode);
    return std::make_unique<DescriptorSink>(fd, path, part, target);
}

std::unique_ptr<Sink> FdSink(int fd, std::string name) {
    if (name.empty()) name = "file descriptor " + std::to_string(fd);
    if (fd < 0) return std::make_unique<DescriptorSink>(Failure{name, 0, Step::Write, "closed"});
    return std::make_unique<DescriptorSink>(fd, std::move(name));
}

std::unique_ptr<Sink> MemorySink(std::string& out) {
    return std::make_unique<StringSink>(out);
}

}  // namespace tp::pdf
