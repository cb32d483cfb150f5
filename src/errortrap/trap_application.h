#pragma once

#include <QApplication>

#include "core/export.h"
#include "preview/preview.h"

namespace tp {

// The application object of a program under the error trap: an error raised while an event is
// being handled goes to ErrorDialog; after Retry the event is delivered again, after Default it
// counts as not handled. Create it before anything calls EnsureApplication().
//
// For its lifetime the preview window shows what a job previews (it holds a
// PreviewRegistration): a program that makes this its application object needs nothing more
// for its preview.
class TP_EXPORT TrapApplication : public QApplication {
  public:
    TrapApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    PreviewRegistration preview_;
};

}  // namespace tp
