#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include "core/encoding.h"
#include "kit/kit.h"
#include "kit/status_window_p.h"
#include "system/files.h"

namespace tp {

namespace {

constexpr int kTextRows = 5;
constexpr int kTextColumns = 40;
constexpr int kLabelRow = 1;
constexpr int kLabelColumn = 7;

void CentreOnScreen(QWidget* window) {
    const QWidget* owner = WndMain();
    const QRect area = owner && owner->isVisible()
                           ? owner->frameGeometry()
                           : (window->screen() ? window->screen()->availableGeometry() : QRect());
    if (area.isEmpty()) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

}  // namespace

QDialog* BuildStatusWindow(const std::string& title, const std::string& text) {
    EnsureApplication();
    // Looks like a dialog (caption, modal frame) but does not wait: the caller goes on working
    // while it shows. No parent, so that closing the main window first cannot delete it under us.
    auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setModal(false);
    dialog->setWindowTitle(QString::fromStdString(AnsiToUtf8(title)));

    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    palette.setColor(QPalette::WindowText, Qt::black);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);

    // Text rows and columns of the dialog font.
    const QFontMetrics metrics(dialog->font());
    const int column = metrics.averageCharWidth();
    const int row = metrics.height();
    dialog->setFixedSize(kTextColumns * column, kTextRows * row);

    auto* label = new QLabel(QString::fromStdString(AnsiToUtf8(text)), dialog);
    label->setObjectName("text");
    label->setPalette(palette);
    label->move(kLabelColumn * column, kLabelRow * row);
    label->resize((kTextColumns - kLabelColumn) * column, row);

    return dialog;
}

StatusWindow::StatusWindow(const std::string& title, const std::string& text) {
    if (!IsInteractive()) return;
    QDialog* dialog = BuildStatusWindow(title, text);
    dialog->show();
    CentreOnScreen(dialog);
    window_ = dialog;
    SysRefresh();
}

StatusWindow::~StatusWindow() {
    End();
}

void StatusWindow::End() {
    if (!window_) return;
    QWidget* window = window_;
    window_ = nullptr;
    window->close();
    delete window;
    SysRefresh();
}

}  // namespace tp
