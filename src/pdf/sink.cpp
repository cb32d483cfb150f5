#include "pdf/sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "core/text.h"
#include "system/files.h"
#include "system/output_file.h"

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

// Writes to a file descriptor: a pipe to the spooler, or any descriptor the caller hands over.
class DescriptorSink : public Sink {
  public:
    DescriptorSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    explicit DescriptorSink(Failure failure) { Fail(std::move(failure)); }
    ~DescriptorSink() override {
        if (!finished_) Abandon();
    }

    bool Write(std::string_view bytes) override {
        if (WhatFailed() || fd_ < 0) return Stop({name_, 0, Step::Write, "it is closed"});
        // A reader of a pipe that went away ends the job with a message (WriteAll holds SIGPIPE).
        if (!WriteAll(fd_, bytes)) return Stop({name_, errno, Step::Write});
        return true;
    }

    bool Finish() override {
        if (finished_) return !WhatFailed();
        if (WhatFailed() || fd_ < 0) {
            Abandon();
            return false;
        }
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd_) != 0) {
            return Stop({name_, errno, Step::Write});
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return Stop({name_, errno, Step::Write});
        finished_ = true;
        return true;
    }

    void Abandon() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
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
    std::string name_;
    bool finished_ = false;
};

// A file the output writer writes: see FileSink.
class OutputFileSink : public Sink {
  public:
    explicit OutputFileSink(OutputFile file) : file_(std::move(file)) {
        if (file_.WhatFailed()) Fail(*file_.WhatFailed());
    }
    bool Write(std::string_view bytes) override {
        if (WhatFailed()) return false;
        if (file_.Write(bytes)) return true;
        return Fail(file_.WhatFailed().value_or(Failure{file_.Path(), EIO, Step::Write}));
    }
    bool Finish() override {
        if (WhatFailed()) {
            file_.Abandon();
            return false;
        }
        if (file_.Commit()) return true;
        return Fail(file_.WhatFailed().value_or(Failure{file_.Path(), EIO, Step::Write}));
    }
    void Abandon() override { file_.Abandon(); }
    std::string Destination() const override {
        return file_.IsCommitted() ? file_.Path() : std::string();
    }

  private:
    OutputFile file_;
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

}  // namespace

std::unique_ptr<Sink> FileSink(const std::string& path) {
    return std::make_unique<OutputFileSink>(OutputFile::Open(path));
}

std::unique_ptr<Sink> NumberedFileSink(std::function<std::string(int number)> nameOf) {
    return std::make_unique<OutputFileSink>(OutputFile::OpenNumbered(std::move(nameOf)));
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
