#include <utility>

#include "errors/trap_runner_p.h"
#include "session/session_p.h"

namespace tp {

void SetTrapRunner(TrapRunner runner) {
    TheSession().trapRunner = std::move(runner);
}

TrapRunner GetTrapRunner() {
    return TheSession().trapRunner;
}

bool RunUnderTrap(const std::function<void()>& operation) {
    // A copy: the operation may register another trap (a program starting up) while it runs.
    const TrapRunner runner = TheSession().trapRunner;
    if (!runner) {
        operation();
        return true;
    }
    return runner(operation);
}

}  // namespace tp
