#pragma once
// Internal to the toolkit: not part of its API.

#include <vector>

#include "errors/error_report.h"

// What the error report needs of the running program: its file, the clock, the call stack, the
// machine, its windows and the open record sources.
namespace tp {

// The call levels of the caller and its callers outward, innermost first. Levels of the trap
// itself (ErrorDialog and what it calls) are left out, so the list starts where the error arose.
std::vector<StackFrame> CurrentStack();

// The call levels of a trace an error record took when it was made, from the procedure that made
// it outward.
std::vector<StackFrame> StackOfTrace(const std::vector<void*>& trace);

// A demangled function name as the report lists it: without its argument list and qualifiers,
// "tp::TReport::Play(int) const" becomes "tp::TReport::Play".
std::string ProcedureName(const std::string& demangled);

// The facts of the running program, with the given call levels.
ErrorReportFacts GatherReportFacts(const std::vector<StackFrame>& stack);

}  // namespace tp
