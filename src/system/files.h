#pragma once
// The system/ area: files written safely, page files, INI files, the system, temporary and
// transfer directories, the installed samples. It may use: session, core. The map of all areas is
// docs/architecture.md.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/environment.h"
#include "core/export.h"
#include "core/failure.h"
#include "core/text.h"

// File and environment services. Paths use "/"; there is no drive letter.
namespace tp {

// The system directory (the one the system profile, printers.ini and settings files live in):
// $TAGPRINT_SYSDIR, else $XDG_CONFIG_HOME/tagprint, else ~/.config/tagprint. Created on demand.
TP_EXPORT std::string GetWinDir();

// The directory for temporary page files: TEMP, then TMP, then TMPDIR; one trailing "/" or "\"
// is dropped; an empty value or one that is not an existing directory gives the system directory.
TP_EXPORT std::string TempDir();

// Where error reports are copied: $TAGPRINT_TRANSFER, else ~/transfer.
TP_EXPORT std::string TransferDir();

TP_EXPORT std::string CurDir();

TP_EXPORT bool FileExists(const std::string& path);  // a regular file (or a link to one)
TP_EXPORT bool IsDir(const std::string& path);

// Why a file could not be read or written: which file, which of the two, and the system's
// reason (see core/failure.h). The name stays for applications that use it.
using FileFailure = Failure;

// The whole file; empty when it cannot be read, with why in `failure` when one is given.
TP_EXPORT std::optional<std::string> ReadFile(const std::string& path, Failure* failure = nullptr);

// A regular file read from start to end in blocks, for files too long to hold whole.
class TP_EXPORT InputFile {
  public:
    // Empty when `path` is no regular file or cannot be opened, with why in `failure` when one
    // is given.
    static std::optional<InputFile> Open(const std::string& path, Failure* failure = nullptr);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Its size when opened.
    std::size_t Size() const { return size_; }
    // Reads up to `count` further bytes into `into`; the number read, 0 at the end or on a
    // read error, which ReadError then tells apart from the end.
    std::size_t Read(char* into, std::size_t count);
    // Back to the first byte.
    bool Rewind();
    // The errno of a read that failed (the medium, the network file system); 0 while none has.
    int ReadError() const { return readError_; }

  private:
    InputFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::size_t size_ = 0;
    int readError_ = 0;
};

// Replaces a settings file's (or any small file's) content as a whole, by the output writer
// (system/output_file.h): the file is always its old or its new self, a link is written through
// and the file keeps its permissions; what a replacement killed halfway left is removed by the
// next one in that directory. Empty on success, else what failed.
TP_EXPORT std::optional<Failure> ReplaceFile(const std::string& path, std::string_view content);
// The same, telling only whether it worked.
TP_EXPORT bool WriteFileAtomic(const std::string& path, std::string_view content);
TP_EXPORT bool DeleteFile(const std::string& path);
TP_EXPORT bool MakeDir(const std::string& path);  // with parents; true when it exists afterwards
TP_EXPORT std::string JoinPath(const std::string& dir, const std::string& name);
// DirName and BaseName come with core/text.h.
// Writes all of `data` to `fd`, resuming after interruptions and short writes; false with errno
// set when it cannot. A pipe whose reader has gone fails with EPIPE instead of raising SIGPIPE.
TP_EXPORT bool WriteAll(int fd, std::string_view data);

// Directories searched for resource bundles: $TAGPRINT_RESOURCES (several, separated by ':'),
// then the data folder of the installation the library belongs to (share/tagprint beside its
// lib folder), then the program's own folder and the data folder beside it.
TP_EXPORT std::vector<std::string> ResourcePath();

}  // namespace tp
