#pragma once

#include <string>

// The process environment, read the same way everywhere.
namespace tp {

std::string GetEnv(const char* name);  // "" when unset

}  // namespace tp
