#pragma once
// Internal to the toolkit: not part of its API.

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview_widgets/preview_logic_p.h"

class QAbstractButton;
class QDialog;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace tp {

class RecordedPage;
class TPrinter;

// Plays recorded pages onto the printer context the job's device opened, as one document named
// after the job: every page (All), the page shown (Current: `current`, the page view's loaded
// page) or pages `first` to `last` (Range). Each page fills the printable area. A page file
// that cannot be read prints as a blank page and is reported afterwards, so the pages that
// follow keep their places. Closes `dialog` when one is given, once the document has gone: a
// document the printer does not take raises an ErrorRecord that may be retried or given up
// (Default), with the dialog still open.
void PrintPreviewPages(TPrinter& device, const std::vector<std::string>& pages,
                       const std::shared_ptr<const RecordedPage>& current,
                       preview::PrintOption option, int first, int last, QDialog* dialog = nullptr);

// The "PRINT" dialog of the preview library: all pages, the current page or a range, with the
// range's first and last page. Its controls are found by id: 101 print, 102 close, 103 to 105
// the options, 106 and 107 the page fields.
class PreviewPrintDialog : public QObject {
    Q_OBJECT
  public:
    using PrintAction =
        std::function<void(QDialog* dialog, preview::PrintOption option, int first, int last)>;

    // Loads the template from `library`; valid() is false when the library has none.
    PreviewPrintDialog(int library, QWidget* parent, int pageCount, PrintAction print);
    ~PreviewPrintDialog() override;

    bool valid() const { return dialog_ != nullptr; }
    QDialog* dialog() const { return dialog_.get(); }

    // Shows the dialog modally. Without anyone to answer, a scripted Cancel or No closes it and
    // anything else prints with what it shows.
    void Exec();

    preview::PrintOption option() const { return option_; }
    int first() const;
    int last() const;

    QAbstractButton* printButton() const { return print_; }
    QAbstractButton* closeButton() const { return close_; }
    QRadioButton* optionButton(preview::PrintOption option) const;
    QLineEdit* firstField() const { return first_; }
    QLineEdit* lastField() const { return last_; }
    // The line that names the printer and the copies (see preview::PrintDestinationText).
    void SetDestination(const std::string& text);
    QLabel* destination() const { return destination_; }

    // Checks a page field against the rules; a refused value beeps and keeps the focus there.
    bool CheckField(QLineEdit* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetOption(preview::PrintOption option);
    void Print();

    std::unique_ptr<QDialog> dialog_;
    int pageCount_;
    PrintAction printAction_;
    preview::PrintOption option_ = preview::PrintOption::All;
    QAbstractButton* print_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QRadioButton* options_[3] = {};
    QLineEdit* first_ = nullptr;
    QLineEdit* last_ = nullptr;
    QLabel* destination_ = nullptr;
};

}  // namespace tp
