#pragma once

#include <QApplication>
#include <functional>

#include "core/export.h"
#include "preview/preview.h"

namespace tp {

// The application object of a program under the error trap: an error raised while an event is
// being handled goes to ErrorDialog; after Retry the event is delivered again, after Default it
// counts as not handled. Create it before anything calls EnsureApplication().
//
// For its lifetime the preview window shows what a job previews (it holds a
// PreviewRegistration): a program that makes this its application object needs nothing more
// for its preview. The commands of the toolkit's windows (printing from the preview, among
// others) hand their errors to the trap while they run, so Retry repeats the command itself.
//
// Without a display (DISPLAY and WAYLAND_DISPLAY unset, no QT_QPA_PLATFORM, no -platform
// argument) the application runs on the offscreen platform: nothing is shown, messages go to
// stderr and questions take their defaults, so a program's batch mode runs anywhere.
class TP_EXPORT TrapApplication : public QApplication {
  public:
    TrapApplication(int& argc, char** argv);
    ~TrapApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    PreviewRegistration preview_;
    std::function<bool(const std::function<void()>&)> previousTrap_;  // the trap registered before
};

}  // namespace tp
