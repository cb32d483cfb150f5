#pragma once

#include <string>
#include <string_view>

#include "core/export.h"

// Paths as texts, without asking the file system: the parts of a path name.
namespace tp {

// The directory part of `path`: what stands before its last "/", "/" when that is the first
// character, "." when there is none.
TP_EXPORT std::string DirName(std::string_view path);
// The part of `path` after its last separator, the whole path when it has none. Names that
// applications give (library names, data files) may be written with "\" as well: pass "/\\" for
// them.
TP_EXPORT std::string BaseName(std::string_view path, std::string_view separators = "/");

}  // namespace tp
