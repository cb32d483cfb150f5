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
// Replaces the file's content as a whole: written beside it, then renamed over it, so a failure
// halfway leaves the old file as it was.
bool WriteFileAtomic(const std::string& path, std::string_view content);
bool DeleteFile(const std::string& path);
bool MakeDir(const std::string& path);  // with parents; true when it exists afterwards
std::string JoinPath(const std::string& dir, const std::string& name);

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
