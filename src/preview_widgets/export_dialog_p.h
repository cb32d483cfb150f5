#pragma once
// Internal to the toolkit: not part of its API.

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "pages/page_export.h"

class QAbstractButton;
class QComboBox;
class QDialog;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace tp {

// File → Export... of the preview: the format (PDF, PNG, SVG), the pages (all, the current one
// or a range), the resolution of PNG images and the file to write. Export writes the pages and
// closes the dialog; a refusal (a page outside the job, a file that cannot be written) is said
// in a message and the dialog stays, to be corrected.
class ExportDialog : public QObject {
    Q_OBJECT
  public:
    // `properties`: what the exported PDF says of itself and the standards it is written to.
    ExportDialog(QWidget* parent, std::vector<std::string> pageFiles, PaperFrame frame,
                 int currentPage, std::string document, pdf::DocumentProperties properties = {});
    ~ExportDialog() override;

    // Shows the dialog modally. Without anyone to answer, a scripted Cancel or No closes it and
    // anything else exports what it shows.
    void Exec();
    // Exports what the dialog shows; true when written (the dialog is then closed).
    bool Export();

    QDialog* dialog() const { return dialog_.get(); }
    QComboBox* formatBox() const { return format_; }
    QRadioButton* allPages() const { return all_; }
    QRadioButton* currentPage() const { return current_; }
    QRadioButton* pageRange() const { return range_; }
    QSpinBox* firstPage() const { return first_; }
    QSpinBox* lastPage() const { return last_; }
    QSpinBox* resolution() const { return dpi_; }
    QLineEdit* fileName() const { return file_; }
    const std::vector<std::string>& written() const { return written_; }

  private:
    ExportFormat Format() const;
    std::vector<int> ChosenPages() const;
    void FormatChanged();
    void Browse();

    std::unique_ptr<QDialog> dialog_;
    std::vector<std::string> pageFiles_;
    PaperFrame frame_;
    int currentPage_;
    std::string document_;
    pdf::DocumentProperties properties_;
    std::vector<std::string> written_;
    QComboBox* format_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* current_ = nullptr;
    QRadioButton* range_ = nullptr;
    QSpinBox* first_ = nullptr;
    QSpinBox* last_ = nullptr;
    QSpinBox* dpi_ = nullptr;
    QLineEdit* file_ = nullptr;
};

// The name the dialog suggests for `document` in `format`: "<document>.pdf" in the current
// directory, "<document>-%d.png" for images of several pages. Characters a file name cannot
// hold are left out.
std::string SuggestedExportName(const std::string& document, ExportFormat format,
                                bool severalPages);

}  // namespace tp
