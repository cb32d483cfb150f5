#include "core/environment.h"

#include <cstdlib>

namespace tp {

std::string GetEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace tp
