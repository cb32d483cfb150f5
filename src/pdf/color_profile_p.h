#pragma once
// Internal to the toolkit: not part of its API.

#include <optional>
#include <string>
#include <vector>

// The sRGB colour profile an archival document's output intent carries. It is not part of the
// toolkit: Debian's icc-profiles-free (or colord-data) installs it under the data directories.
namespace tp::pdf {

// Where the profile is looked for, in this order: under each of XDG_DATA_DIRS (default
// /usr/local/share and /usr/share), color/icc/sRGB.icc, then color/icc/colord/sRGB.icc.
std::vector<std::string> SrgbProfileCandidates();

// The profile's bytes: the file `path`, or without one the first candidate there is. None, with
// `error` saying what was looked for or what is wrong with the file, when there is no RGB
// profile to be had.
std::optional<std::string> ReadSrgbProfile(const std::string& path, std::string& error);

}  // namespace tp::pdf
