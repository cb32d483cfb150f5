#pragma once
// Internal to the toolkit: not part of its API.

#include <string>

// The sample texts, the readme, the calibration grid and the demonstration's bitmaps, as the
// toolkit installs them in share/tagprint/samples. The demonstration program and the adjustment
// dialog's test grid read these files from the current directory; started anywhere else, they
// take the installed ones instead of showing empty pages.
namespace tp {

// The installed samples' folder: "samples" beside the resource bundles, on the resource path
// (ResourcePath); empty when there is none.
std::string InstalledSamplesDir();

// `name` as found in the current directory (the name itself); else the installed sample of
// that name, in any letter case; else the name itself, which the caller then misses as before.
std::string SampleFile(const std::string& name);

}  // namespace tp
