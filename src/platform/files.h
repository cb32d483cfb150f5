#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File and environment services. Paths use "/"; there is no drive letter.
namespace tp {

// The system directory (the one the system profile, printers.ini and settings files live in):
// $TAGPRINT_SYSDIR, else $XDG_CONFIG_HOME/tagprint, else ~/.config/tagprint. Created on demand.
std::string GetWinDir();

// The directory for temporary page files: TEMP, then TMP, then TMPDIR; one trailing "/" or "\"
// is dropped; an empty value or one that is not an existing directory gives the system directory.
std::string TempDir();

// Where error reports are copied: $TAGPRINT_TRANSFER, else ~/transfer.
std::string TransferDir();

std::string CurDir();
std::string GetEnv(const char* name);  // "" when unset

bool FileExists(const std::string& path);  // a regular file (or a link to one)
bool IsDir(const std::string& path);
std::optional<std::string> ReadFile(const std::string& path);

// A regular file read from start to end in blocks, for files too long to hold whole.
class InputFile {
  public:
    // Empty when `path` is no regular file or cannot be opened.
    static std::optional<InputFile> Open(const std::string& path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Its size when opened.
    std::size_t Size() const { return size_; }
    // Reads up to `count` further bytes into `into`; the number read, 0 at the end or on a
    // read error.
    std::size_t Read(char* into, std::size_t count);
    // Back to the first byte.
    bool Rewind();

  private:
    InputFile(int fd, std::size_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::size_t size_ = 0;
};
// Replaces the file's content as a whole: written beside it, then renamed over it, so a failure
// halfway leaves the old file as it was.
bool WriteFileAtomic(const std::string& path, std::string_view content);
bool DeleteFile(const std::string& path);
bool MakeDir(const std::string& path);  // with parents; true when it exists afterwards
std::string JoinPath(const std::string& dir, const std::string& name);
std::string DirName(const std::string& path);   // "." when there is no "/"
std::string BaseName(const std::string& path);  // the part after the last "/"
// Writes all of `data` to `fd`, resuming after interruptions and short writes.
bool WriteAll(int fd, std::string_view data);

// Directories searched for resource bundles: $TAGPRINT_RESOURCES, the program's directory,
// ../share/tagprint beside it.
std::vector<std::string> ResourcePath();

// OEM (TAGPRINT_OEM_CP, CP437 by default) to ANSI (CP1252). Characters without an ANSI form
// become "?" rather than being lost from the line, so columns keep their places.
std::string OemToAnsi(std::string_view oem);
// Text held by the system is ANSI (CP1252) bytes; drawing and the terminal need Unicode.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

}  // namespace tp
