#pragma once
// Internal to the toolkit: not part of its API.

#include <chrono>

// Long loops (a report's records, a tagged text's lines, the pages of a job) let the kit process
// pending window messages and show the wait cursor again as they go, so that a window repaints
// and a cancel button takes effect while they run. Doing it at every step costs more than the
// step: processing messages is a system call and a pass over the event sources, where printing a
// line takes a few microseconds. StepRefresh does it by time instead.
namespace tp {

// How long a loop may run between two passes over the pending messages: short enough that a
// click takes effect well within 50 ms, long enough that a loop of millions of steps spends
// nothing worth measuring on it.
inline constexpr std::chrono::milliseconds kEventPacing{5};

// One step of a long loop: processes pending window messages and shows the wait cursor again
// (SysRefresh, CursorWait) when kEventPacing has passed since it last did, else returns at once.
// The first step of a process, and the first after CursorArrow (the end of a long work), always
// processes them.
void StepRefresh();

}  // namespace tp
