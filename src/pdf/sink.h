#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/export.h"
#include "core/failure.h"

namespace tp::pdf {

// Where a document's bytes go. Every write is checked; the first failure is kept, naming the
// output and the system's reason ("cannot write out/a.pdf: No space left on device"), and every
// write after it fails at once.
class TP_EXPORT Sink {
  public:
    virtual ~Sink();
    virtual bool Write(std::string_view bytes) = 0;
    // Makes what was written final; false, with the failure kept, when that fails.
    virtual bool Finish() = 0;
    // Gives up: nothing of the document stays behind where it can be taken for a whole one.
    virtual void Abandon() = 0;
    // The first failure; none while everything has worked.
    const std::optional<Failure>& WhatFailed() const { return failure_; }
    // The same as one line; empty while everything has worked.
    std::string Error() const;

  protected:
    // Keeps `failure` unless an earlier one is kept. False, for the failing call to return.
    bool Fail(Failure failure);

  private:
    std::optional<Failure> failure_;
};

// A regular file (or a path that does not exist yet) is written to a part file beside it and
// renamed over it only by Finish, so a failed or killed job never leaves a truncated PDF at the
// output path; a symbolic link is written through to its target, whose mode is kept. A path that
// exists and is not a regular file (/dev/stdout on a terminal, /dev/full, a pipe) is written
// directly. Abandon, or destruction before Finish, removes the part file. A file that cannot be
// created gives a sink whose writes fail with the reason.
TP_EXPORT std::unique_ptr<Sink> FileSink(const std::string& path);
// A file descriptor the sink takes over and closes at Finish or Abandon, e.g. a pipe to the
// spooler. `name` stands for it in messages.
TP_EXPORT std::unique_ptr<Sink> FdSink(int fd, std::string name = {});
// Appends to `out`, which must outlive the sink; for tests and fuzzing.
TP_EXPORT std::unique_ptr<Sink> MemorySink(std::string& out);

}  // namespace tp::pdf
