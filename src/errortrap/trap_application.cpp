#include "errortrap/trap_application.h"

#include "errors/trap_runner_p.h"
#include "errortrap/error_trap.h"
#include "kit/display_p.h"

namespace tp {

namespace {

// Without a display the program runs on the offscreen platform, where the kit asks nobody
// (messages go to stderr, questions take their defaults), instead of the windowing system
// refusing to start: a program's batch mode needs no display.
int& ChoosePlatform(int& argc, char** argv) {
    OffscreenWithoutDisplay(argc, argv);
    return argc;
}

}  // namespace

TrapApplication::TrapApplication(int& argc, char** argv)
    : QApplication(ChoosePlatform(argc, argv), argv), previousTrap_(GetTrapRunner()) {
    // The commands given at the program's windows hand their errors to the trap where they
    // arise, before anything unwinds through a dialog's event loop.
    SetTrapRunner(RunTrapped);
}

TrapApplication::~TrapApplication() {
    SetTrapRunner(std::move(previousTrap_));
}

bool TrapApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    const bool completed = RunTrapped([&] { handled = QApplication::notify(receiver, event); });
    return completed && handled;
}

}  // namespace tp
