#pragma once

#include "core/export.h"

// The process-wide state of the toolkit, in one place.
namespace tp {

// Puts every piece of process-wide state back as a new process has it.
TP_EXPORT void ResetForTests();

}  // namespace tp
