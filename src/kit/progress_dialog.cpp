#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "core/encoding.h"
#include "kit/kit.h"
#include "kit/progress_dialog_p.h"
#include "kit/resources_p.h"
#include "system/files.h"

namespace tp {

namespace {

// Lets the dialog paint itself before the first page is made.
void SysWait(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) SysRefresh();
}

}  // namespace

ProgressDialog::ProgressDialog(const std::string& templateName, const std::string& caption,
                               bool cancelEnabled)
    : template_(templateName), caption_(caption), cancelEnabled_(cancelEnabled) {}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::Run(const std::function<void()>& start,
                         const std::function<void()>& onCancel) {
    if (!IsInteractive()) {
        start();
        return;
    }
    std::unique_ptr<QWidget> widget = LoadDialogTemplate(GetResources(), template_, WndMain());
    auto* dialog = qobject_cast<QDialog*>(widget.get());
    if (!dialog) {
        // A bundle without the template still prints the report, only without the dialog.
        start();
        return;
    }
    widget.release();
    dialog_.reset(dialog);
    dialog_->setWindowTitle(QString::fromStdString(AnsiToUtf8(caption_)));
    dialog_->setModal(true);
    page_ = dialog_->findChild<QLabel*>("id101");
    if (auto* cancel = dialog_->findChild<QPushButton*>("id2")) {
        cancel->setEnabled(cancelEnabled_);
        QObject::connect(cancel, &QPushButton::clicked, dialog_.get(), [this, onCancel] {
            if (onCancel) onCancel();
            End();
        });
    }
    const bool printing = template_ == "PRINT_PROC";
    QTimer::singleShot(0, dialog_.get(), [this, start, printing] {
        if (printing) SysWait(100);
        start();
        End();
    });
    dialog_->exec();
    page_ = nullptr;
    dialog_.reset();
}

void ProgressDialog::SetPage(int nPage) {
    if (page_ && nPage > 0) page_->setText(QString::number(nPage));
}

void ProgressDialog::End() {
    if (dialog_ && dialog_->isVisible()) dialog_->done(QDialog::Rejected);
}

bool ProgressDialog::IsShown() const {
    return dialog_ && dialog_->isVisible();
}

}  // namespace tp
