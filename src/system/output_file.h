#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/export.h"
#include "core/failure.h"

// Every file the toolkit produces (PDF documents, text files, page images, settings files) is
// written by one writer, so that each is written the same safe way:
//
// - The content goes into a temporary file in the target's directory (a short name, so that any
//   name the target may have still works), is made durable, and only then takes the target's
//   place by a rename: the target is always its old or its new self, and a failure or a kill
//   leaves it as it was. A link is written through to the file it names; the file keeps its
//   permissions (and its owner where the user may give it).
// - A target that other names share (a second hard link), a device or a pipe is written in
//   place, and only once the content is whole; a pipe that no program reads from is refused at
//   once rather than waited on.
// - A file the user could not write is never replaced, nor is an input of the run (same device
//   and inode, whatever its name), nor a directory.
// - A numbered name (a virtual printer's "%j") is claimed as the document is put in place: the
//   first number whose name is free is taken, never one another job took, so concurrent jobs
//   never share a file.
// - While the content is written it has no name at all (where the file system allows), so a
//   killed run leaves nothing. A whole document that a run killed at the very end left beside its
//   target is kept under a name the user can find, and the next output written in that directory
//   names it on stderr; half-written temporary files of runs that are gone are removed.
namespace tp {

// The inputs of the run: files the program reads and no output may be written over. `what` says
// what the file is to the user ("the CSV file data.csv"); files that cannot be found are not kept.
TP_EXPORT void KeepAsInput(const std::string& path, const std::string& what);
// The input `path` is the same file as (device and inode), as KeepAsInput described it.
TP_EXPORT std::optional<std::string> InputAt(const std::string& path);
TP_EXPORT void ForgetInputs();

class TP_EXPORT OutputFile {
  public:
    // What a whole file left behind by a killed run is worth: a document is kept and named, a
    // settings file (whose old content still stands) is removed.
    enum class Kind { Document, Settings };

    // A file for `path`. Nothing is written to `path` before Commit; when the target cannot be
    // written (see above) the file is not open and WhatFailed says why.
    static OutputFile Open(const std::string& path, Kind kind = Kind::Document);
    // A file for the first of the names `nameOf(first)`, `nameOf(first + 1)` ... that is free
    // when the file is committed. The names lie in one directory.
    using NameOf = std::function<std::string(int number)>;
    static OutputFile OpenNumbered(NameOf nameOf, int first = 1, Kind kind = Kind::Document);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // abandons a file not committed

    // Appends `bytes`; false, with the failure kept, when that fails or an earlier step did.
    bool Write(std::string_view bytes);
    // Up to `count` bytes of what was written, from `at`; the number read.
    std::size_t ReadBack(std::uint64_t at, char* into, std::size_t count) const;
    std::uint64_t Size() const;

    // Puts the content in the target's place; false, with the failure kept, when it cannot.
    bool Commit();
    // Gives the content up: the target stays as it was and nothing is left beside it.
    void Abandon();

    // Open, and nothing has failed.
    bool IsOpen() const;
    bool IsCommitted() const;
    // The first failure; none while everything has worked.
    const std::optional<Failure>& WhatFailed() const;
    // The target: the path asked for, or the numbered name the file was committed under (until
    // then, the first of the names).
    const std::string& Path() const;

  private:
    struct Impl;
    explicit OutputFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A lock on a settings file for a read-modify-write: an exclusive lock (flock) on a lock file
// beside it, ".<name>.lock", held for the object's life. Concurrent programs taking the same lock
// apply their changes one after another instead of one losing the other's. Taken again by the
// same process while held, it is held once more. Where the lock file cannot be made (a directory
// the user may not write, where the settings cannot be written either) it is not taken.
class TP_EXPORT SettingsLock {
  public:
    explicit SettingsLock(const std::string& settingsFile);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    bool Held() const { return !key_.empty(); }

  private:
    std::string key_;  // the lock file, while held
};

}  // namespace tp
