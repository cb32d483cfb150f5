#include <QDialog>
#include <QGuiApplication>
#include <QWidget>

#include "kit/kit.h"
#include "kit/person_at_window_p.h"
#include "system/files.h"

namespace tp {

bool HasScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

PersonAtWindow::PersonAtWindow(const QWidget& window) {
    if (IsInteractive() || !window.isVisible() || !HasScreen()) return;
    if (GetEnv("TAGPRINT_NONINTERACTIVE") == "1") return;
    // With a screen and nothing in the environment against it, only the program's own choice
    // keeps it from asking: that choice is set aside while the command runs.
    SetInteractive(true);
    raised_ = IsInteractive();
    if (!raised_) SetInteractive(false);
}

PersonAtWindow::~PersonAtWindow() {
    if (raised_) SetInteractive(false);
}

void ExecDialog(QDialog& dialog, const std::function<void()>& proceed) {
    if (IsInteractive()) {
        dialog.exec();
        return;
    }
    const std::optional<Answer> answer = PopAnswer();
    if (answer == Answer::Cancel || answer == Answer::No) {
        dialog.reject();
        return;
    }
    if (proceed) proceed();
}

}  // namespace tp
