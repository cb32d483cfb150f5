#pragma once
// Internal to the toolkit: not part of its API.

#include <functional>

// Where a command a person gives at a window hands its errors: to the error trap, which sits
// above every window of the toolkit and registers itself here (ErrorSys, TrapApplication). A
// command that runs its work through RunUnderTrap meets the trap where the error arises, while
// its window, its dialog and the person at them are still there: nothing unwinds through the
// dialog's event loop, Retry runs the work itself again, and Default goes on without it.
namespace tp {

// Runs an operation under the error trap; true when it completed (see tp::RunTrapped).
using TrapRunner = std::function<bool(const std::function<void()>& operation)>;

// Registers the trap; an empty runner unregisters. GetTrapRunner gives the one registered.
void SetTrapRunner(TrapRunner runner);
TrapRunner GetTrapRunner();

// Runs `operation` under the registered trap, which may run it again after Retry. Without one,
// it runs once and what it raises goes to the caller. True when the operation completed.
bool RunUnderTrap(const std::function<void()>& operation);

}  // namespace tp
