/*
 * Runs each event's delivery through RunTrapped and reports it handled only when that run
 * completed and Qt says so.
 */
#include "errortrap/trap_application.h"

#include "errortrap/error_trap.h"

namespace tp {

TrapApplication::TrapApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TrapApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    const bool completed = RunTrapped([&] { handled = QApplication::notify(receiver, event); });
    return completed && handled;
}

}  // namespace tp
