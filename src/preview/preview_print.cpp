#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "core/encoding.h"
#include "errors/error_record.h"
#include "kit/kit.h"
#include "kit/person_at_window_p.h"
#include "kit/resources_p.h"
#include "preview/preview_print_p.h"
#include "printer/printer.h"
#include "recording/recording_p.h"

namespace tp {

using preview::PrintOption;

namespace {

template <class T>
T* Control(QWidget* dialog, int id) {
    // Controls carry their template id in the object name, so 101 is looked up as "id101". The
    // result is null when the name is missing or the control is of another type.
    return dialog->findChild<T*>(QStringLiteral("id%1").arg(id));
}

// One page onto the open document: the recording stretched over the printable area.
void PlayOnePage(const HDC& dc, const RecordedPage* page, int width, int height, int pageCount) {
    // The page is started and ended even when `page` is null; that is what puts out the blank
    // sheet.
    dc->StartPage();
    if (page) dc->PlayPage(*page, QRectF(0, 0, width, height), pageCount);
    dc->EndPage();
}

// A document the printer did not take. The person may mend the cause (the printer's folder, a
// full disk, a stopped queue) and print again, or give up the print and go on previewing.
ErrorRecord PrintFailure(const DeviceContext& dc, int subCode, std::string description,
                         std::string operation) {
    ErrorRecord error =
        RecordOf(dc.LastFailure().value_or(Failure{}), "PREVIEW", subCode, std::move(description),
                 std::move(operation), FailureShown::Message);
    error.GenCode = ErrorRecord::kOpenError;
    error.CanRetry = true;
    error.CanDefault = true;
    return error;
}

}  // namespace

void PrintPreviewPages(TPrinter& device, const std::vector<std::string>& pages,
                       const std::shared_ptr<const RecordedPage>& current, PrintOption option,
                       int first, int last, QDialog* dialog) {
    const HDC dc = device.hDC;
    if (!dc) return;
    CursorWait();
    if (!dc->StartDoc(device.cDocument)) {
        CursorArrow();
        throw PrintFailure(*dc, 1, "The print document could not be started", "StartDoc");
    }
    const int width = device.nHorzRes();
    const int height = device.nVertRes();
    std::vector<std::string> unreadable;
    const int count = static_cast<int>(pages.size());
    auto playFile = [&](const std::string& file) {
        const std::shared_ptr<const RecordedPage> page = GetEnhMetaFile(file);
        if (!page) unreadable.push_back(file);
        PlayOnePage(dc, page.get(), width, height, count);
        SysRefresh();
        CursorWait();
    };
    switch (option) {
        case PrintOption::All:
            for (const std::string& file : pages) playFile(file);
            break;
        case PrintOption::Current:
            PlayOnePage(dc, current.get(), width, height, count);
            if (!current) unreadable.push_back("the current page");
            break;
        case PrintOption::Range:
            for (int page = std::max(1, first); page <= std::min(last, count); ++page) {
                playFile(pages[static_cast<std::size_t>(page - 1)]);
            }
            break;
    }
    const bool ended = dc->EndDoc();
    CursorArrow();
    // The dialog stays while the pages have not gone, so that Retry prints what it shows.
    if (!ended) throw PrintFailure(*dc, 2, "The print document could not be finished", "EndDoc");
    if (dialog) dialog->accept();
    if (!unreadable.empty()) {
        std::string text = "These pages could not be read and were printed blank:";
        for (const std::string& file : unreadable) text += "\r\n" + file;
        MsgAlert(text, "Print preview error");
    }
}

PreviewPrintDialog::PreviewPrintDialog(int library, QWidget* parent, int pageCount,
                                       PrintAction print)
    : pageCount_(pageCount), printAction_(std::move(print)) {
    std::unique_ptr<QWidget> loaded = LoadDialogTemplate(library, "PRINT", parent);
    auto* dialog = qobject_cast<QDialog*>(loaded.get());
    if (!dialog) return;
    loaded.release();
    dialog_.reset(dialog);
    print_ = Control<QAbstractButton>(dialog, 101);
    close_ = Control<QAbstractButton>(dialog, 102);
    for (int i = 0; i < 3; ++i) options_[i] = Control<QRadioButton>(dialog, 103 + i);
    first_ = Control<QLineEdit>(dialog, 106);
    last_ = Control<QLineEdit>(dialog, 107);
    // Where the pages go; a library of another maker's may have no place for it.
    destination_ = dialog->findChild<QLabel*>(QStringLiteral("destination"));
    if (!print_ || !close_ || !first_ || !last_ || !options_[0] || !options_[1] || !options_[2]) {
        dialog_.reset();
        return;
    }

    connect(print_, &QAbstractButton::clicked, this, [this] { Print(); });
    connect(close_, &QAbstractButton::clicked, dialog, &QDialog::reject);
    for (int i = 0; i < 3; ++i) {
        const auto option = static_cast<PrintOption>(i + 1);
        connect(options_[i], &QRadioButton::toggled, this, [this, option](bool on) {
            if (on) SetOption(option);
        });
    }
    // Whole numbers of at most five digits.
    for (QLineEdit* field : {first_, last_}) {
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), field));
        field->setMaxLength(5);
        field->installEventFilter(this);
    }
    first_->setText(QString::number(1));
    last_->setText(QString::number(pageCount_));
    options_[0]->setChecked(true);
    SetOption(PrintOption::All);
}

// Defined here because deleting dialog_ needs the full QDialog type, which the header only
// declares.
PreviewPrintDialog::~PreviewPrintDialog() = default;

void PreviewPrintDialog::SetDestination(const std::string& text) {
    if (!destination_) return;
    // A long printer name or path is shortened in its middle; its tooltip holds it whole.
    const QString whole = QString::fromStdString(AnsiToUtf8(text));
    destination_->setText(
        destination_->fontMetrics().elidedText(whole, Qt::ElideMiddle, destination_->width()));
    destination_->setToolTip(whole);
}

QRadioButton* PreviewPrintDialog::optionButton(PrintOption option) const {
    // Options count from 1 and the array from 0, so Range, 3, is entry 2.
    return options_[static_cast<int>(option) - 1];
}

int PreviewPrintDialog::first() const {
    return first_ ? preview::PageFieldValue(first_->text().toStdString()) : 0;
}

int PreviewPrintDialog::last() const {
    return last_ ? preview::PageFieldValue(last_->text().toStdString()) : 0;
}

void PreviewPrintDialog::SetOption(PrintOption option) {
    option_ = option;
    // The page fields only matter for a range; their values stay while they are disabled.
    const bool range = option == PrintOption::Range;
    first_->setEnabled(range);
    last_->setEnabled(range);
}

bool PreviewPrintDialog::CheckField(QLineEdit* field) {
    // A disabled field passes whatever it holds, so leftover range values cannot block printing
    // all pages or the current one.
    if (!field || !field->isEnabled()) return true;
    const bool accepted = field == first_ ? preview::FirstPageAccepted(first(), last())
                                          : preview::LastPageAccepted(last(), first(), pageCount_);
    if (!accepted) {
        MsgBeep();
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
    return accepted;
}

void PreviewPrintDialog::Print() {
    // A value typed and not yet left (Enter on the default button) is checked here as well, so
    // that a refused page number never reaches the printer.
    if (option_ == PrintOption::Range && (!CheckField(first_) || !CheckField(last_))) return;
    // The action receives the dialog and is responsible for closing it; after a refused field the
    // dialog stays open with the focus on that field, the first one being checked before the last.
    if (printAction_) printAction_(dialog_.get(), option_, first(), last());
}

bool PreviewPrintDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || (field != first_ && field != last_)) return false;
    if (event->type() == QEvent::FocusIn) {
        // The first key typed replaces the whole value. A field the focus has left again by then
        // (a refused page number takes it back to the other field) is left alone: selecting in
        // it would draw its caret beside the one of the field being typed into.
        QTimer::singleShot(0, field, [field] {
            if (field->hasFocus()) field->selectAll();
        });
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving the dialog for another window is not leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QTimer::singleShot(0, field, [this, field] {
                if (dialog_ && dialog_->isVisible() && !field->hasFocus()) CheckField(field);
            });
        }
    }
    return false;
}

void PreviewPrintDialog::Exec() {
    // The function passed goes through Print, so an unattended run meets the same field checks as
    // the button.
    if (dialog_) ExecDialog(*dialog_, [this] { Print(); });
}

}  // namespace tp
