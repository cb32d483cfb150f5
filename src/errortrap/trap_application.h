#pragma once

#include "core/export.h"

#include <QApplication>

namespace tp {

// The application object of a program under the error trap: an error raised while an event is
// being handled goes to ErrorDialog; after Retry the event is delivered again, after Default it
// counts as not handled. Create it before anything calls EnsureApplication().
class TP_EXPORT TrapApplication : public QApplication {
  public:
    TrapApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tp
