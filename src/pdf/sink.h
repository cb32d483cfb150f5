#pragma once

#include <functional>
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
    // Where the document went once finished (the file a numbered name was claimed for); empty
    // where it has no path (a spooler's job, memory).
    virtual std::string Destination() const { return {}; }

  protected:
    // Keeps `failure` unless an earlier one is kept. False, for the failing call to return.
    bool Fail(Failure failure);

  private:
    std::optional<Failure> failure_;
};

// A file written by the output writer (system/output_file.h): the document goes to a file without
// a name beside the path and takes the path's place only at Finish, so a failed or killed job
// never leaves a truncated PDF there and an older file stays as it was; a symbolic link is written
// through to its target, whose mode is kept; a second hard link, a device (/dev/stdout, /dev/full)
// or a pipe is written in place once the document is whole, and a pipe nobody reads is refused.
// Abandon, or destruction before Finish, leaves the path as it was. A file that cannot be written
// gives a sink whose writes fail with the reason.
TP_EXPORT std::unique_ptr<Sink> FileSink(const std::string& path);
// The same for the first free one of the names `nameOf(1)`, `nameOf(2)` ..., claimed at Finish
// (a virtual printer's "%j"): concurrent jobs never write the same file.
TP_EXPORT std::unique_ptr<Sink> NumberedFileSink(std::function<std::string(int number)> nameOf);
// A file descriptor the sink takes over and closes at Finish or Abandon, e.g. a pipe to the
// spooler. `name` stands for it in messages.
TP_EXPORT std::unique_ptr<Sink> FdSink(int fd, std::string name = {});
// Appends to `out`, which must outlive the sink; for tests and fuzzing.
TP_EXPORT std::unique_ptr<Sink> MemorySink(std::string& out);

}  // namespace tp::pdf
