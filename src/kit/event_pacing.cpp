#include <time.h>

#include <cstdint>

#include "kit/event_pacing_p.h"
#include "kit/kit.h"
#include "session/session_p.h"

namespace tp {

namespace {

// The coarse clock costs a few nanoseconds where the precise one costs tens; its steps of a few
// milliseconds are fine enough to pace by.
std::int64_t NowNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void StepRefresh() {
    long long& last = TheSession().stepRefreshedAt;
    const std::int64_t now = NowNanoseconds();
    if (last != 0 && now - last < std::chrono::nanoseconds(kEventPacing).count()) return;
    last = now;
    SysRefresh();
    CursorWait();
}

}  // namespace tp
