#pragma once
// Internal to the toolkit: not part of its API.

#include <memory>
#include <optional>
#include <string>

#include "system/files.h"

// The page files of a recording (preview) job live in a directory of the job's own in the
// temporary directory, "tagprint-pages-<process>-<random>", made for the user alone, holding a
// lock file the job keeps locked for its life. When the job ends, its files and directory go.
// A job that could not end them (killed, crashed) leaves a directory whose lock nobody holds
// and whose process is gone: the next job in that temporary directory removes it, so page files
// are never left for good.
namespace tp {

class PageDirectory {
  public:
    // Makes a job's directory in `tempDir`, after removing those of jobs that are gone. Empty,
    // with why in `failure`, when it cannot be made (the directory is not writable, full).
    static std::unique_ptr<PageDirectory> Create(const std::string& tempDir, Failure* failure);
    ~PageDirectory();  // removes the directory with every page file in it
    PageDirectory(const PageDirectory&) = delete;
    PageDirectory& operator=(const PageDirectory&) = delete;

    const std::string& Path() const { return path_; }

  private:
    PageDirectory(std::string path, int lock);
    std::string path_;
    int lock_ = -1;
};

// Removes the page directories in `tempDir` of jobs that are gone: nobody holds their lock and
// their process is not running. `ending`, when given, is a process that is about to end and
// counts as gone (the error trap's report of a process that failed fatally).
void RemoveStalePageDirectories(const std::string& tempDir, std::optional<int> ending = {});

// Removes the page directories of every job of this process that is still open: the program
// ends at once (the error trap quitting it) and no job will end them.
void RemoveOpenPageDirectories();

// Lets go of the locks of this process's open page directories, so that another process may
// remove them. Only system calls a fatal-signal handler may make: the handler calls it before a
// fresh process writes the error report and removes what the failed one left.
void ReleasePageDirectoryLocks() noexcept;

}  // namespace tp
