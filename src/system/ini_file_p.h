#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "system/files.h"

// INI profiles: private settings files, and the rules the system profile
// (printers/system_profile_p.h) shares with them. Section and key names match without regard to
// letter case; values are at most 1023 characters; a missing file, section or key gives the
// default.
namespace tp {

inline constexpr std::size_t kProfileValueMax = 1023;

// Reads `key` of `section` in `file`. An empty key gives the section's key names, each ended by
// a NUL character.
std::string GetPvProfString(const std::string& section, const std::string& key,
                            const std::string& defaultValue, const std::string& file);

// Writes `key` of `section` in `file`, keeping every other line of the file as it was. The file
// is replaced whole (write beside, rename), so a failure leaves the old file intact. A value that
// holds a line break is cut at it: a value can never add keys or sections. Returns false when the
// file could not be written.
bool WritePProString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& file);

// Writes several keys of `section` in `file` as one change: the file is replaced once, holding
// all of them or, after a failure, none. A file that exists but cannot be read is never written
// over. The file is read and written under its settings lock (system/output_file.h), so that
// programs changing it at once each keep the other's change. Empty on success, else what failed;
// a name that cannot be written (a section or key holding a bracket, an equals sign or a line
// break) fails as EINVAL.
using ProfileEntries = std::vector<std::pair<std::string, std::string>>;
std::optional<Failure> WritePProStrings(const std::string& section, const ProfileEntries& entries,
                                        const std::string& file);

}  // namespace tp
