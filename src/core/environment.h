#pragma once

#include <string>

#include "core/export.h"

// The process environment, read the same way everywhere.
namespace tp {

TP_EXPORT std::string GetEnv(const char* name);  // "" when unset

}  // namespace tp
