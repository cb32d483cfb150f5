#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/text.h"
#include "kit/kit.h"
#include "kit/person_at_window_p.h"
#include "preview_widgets/export_dialog_p.h"
#include "system/files.h"

namespace tp {

namespace {

constexpr int kDefaultDpi = 150;

QString Screen(const std::string& text) {
    return QString::fromStdString(ApiTextToUtf8(text));
}

// The document name as a file name: no directories, nothing a shell or a listing trips over.
std::string FileStem(const std::string& document) {
    std::string stem;
    for (const char c : ApiTextToUtf8(document)) {
        const auto u = static_cast<unsigned char>(c);
        stem += (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                 c == '"' || c == '<' || c == '>' || c == '|')
                    ? '_'
                    : c;
    }
    while (!stem.empty() && (stem.front() == '.' || stem.front() == '-' || stem.front() == ' ')) {
        stem.erase(stem.begin());
    }
    return stem.empty() ? std::string("Report") : stem;
}

}  // namespace

std::string SuggestedExportName(const std::string& document, ExportFormat format,
                                bool severalPages) {
    const std::string stem = FileStem(document);
    const bool onePerPage = format != ExportFormat::Pdf && severalPages;
    return stem + (onePerPage ? "-%d." : ".") + ExportFormatName(format);
}

ExportDialog::ExportDialog(QWidget* parent, std::vector<std::string> pageFiles, PaperFrame frame,
                           int currentPage, std::string document,
                           pdf::DocumentProperties properties)
    : pageFiles_(std::move(pageFiles)),
      frame_(frame),
      currentPage_(currentPage),
      document_(std::move(document)),
      properties_(std::move(properties)) {
    const int count = static_cast<int>(pageFiles_.size());
    dialog_ = std::make_unique<QDialog>(parent);
    dialog_->setObjectName(QStringLiteral("export"));
    dialog_->setWindowTitle(QStringLiteral("Export"));
    dialog_->setModal(true);
    auto* column = new QVBoxLayout(dialog_.get());

    auto* form = new QFormLayout;
    format_ = new QComboBox(dialog_.get());
    format_->addItem(QStringLiteral("PDF document"), static_cast<int>(ExportFormat::Pdf));
    format_->addItem(QStringLiteral("PNG images, one a page"), static_cast<int>(ExportFormat::Png));
    format_->addItem(QStringLiteral("SVG images, one a page"), static_cast<int>(ExportFormat::Svg));
    form->addRow(QStringLiteral("&Format:"), format_);
    dpi_ = new QSpinBox(dialog_.get());
    dpi_->setRange(10, 2400);
    dpi_->setValue(kDefaultDpi);
    dpi_->setSuffix(QStringLiteral(" pixels per inch"));
    form->addRow(QStringLiteral("&Resolution:"), dpi_);
    column->addLayout(form);

    auto* pages = new QGroupBox(QStringLiteral("Pages"), dialog_.get());
    auto* grid = new QGridLayout(pages);
    all_ = new QRadioButton(QStringLiteral("&All pages"), pages);
    current_ = new QRadioButton(QStringLiteral("C&urrent page (%1)").arg(currentPage_), pages);
    range_ = new QRadioButton(QStringLiteral("Pa&ges"), pages);
    first_ = new QSpinBox(pages);
    last_ = new QSpinBox(pages);
    for (QSpinBox* box : {first_, last_}) box->setRange(1, std::max(1, count));
    first_->setValue(1);
    last_->setValue(std::max(1, count));
    auto* to = new QLabel(QStringLiteral("to"), pages);
    to->setBuddy(last_);
    grid->addWidget(all_, 0, 0, 1, 4);
    grid->addWidget(current_, 1, 0, 1, 4);
    grid->addWidget(range_, 2, 0);
    grid->addWidget(first_, 2, 1);
    grid->addWidget(to, 2, 2);
    grid->addWidget(last_, 2, 3);
    all_->setChecked(true);
    column->addWidget(pages);

    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("F&ile:"), dialog_.get());
    file_ = new QLineEdit(dialog_.get());
    file_->setMinimumWidth(file_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    fileLabel->setBuddy(file_);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), dialog_.get());
    browse->setAutoDefault(false);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(browse);
    column->addLayout(fileRow);
    auto* hint = new QLabel(
        QStringLiteral("Images are written one file a page: %d in the name stands for the page "
                       "number (%03d for three digits)."),
        dialog_.get());
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* buttons = new QDialogButtonBox(dialog_.get());
    QPushButton* exportButton =
        buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::AcceptRole);
    exportButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    column->addWidget(buttons);

    auto rangeChosen = [this] {
        first_->setEnabled(range_->isChecked());
        last_->setEnabled(range_->isChecked());
    };
    connect(range_, &QRadioButton::toggled, this, rangeChosen);
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Export(); });
    connect(buttons, &QDialogButtonBox::rejected, dialog_.get(), &QDialog::reject);
    rangeChosen();
    FormatChanged();
}

ExportDialog::~ExportDialog() = default;

ExportFormat ExportDialog::Format() const {
    return static_cast<ExportFormat>(format_->currentData().toInt());
}

std::vector<int> ExportDialog::ChosenPages() const {
    const int count = static_cast<int>(pageFiles_.size());
    if (current_->isChecked()) return {currentPage_};
    if (range_->isChecked()) return PagesFromTo(first_->value(), last_->value(), count);
    return PagesFromTo(1, count, count);
}

void ExportDialog::FormatChanged() {
    const ExportFormat format = Format();
    dpi_->setEnabled(format == ExportFormat::Png);
    // The name follows the format while it is still the one suggested.
    const QString typed = file_->text();
    bool suggested = typed.isEmpty();
    for (const ExportFormat f : {ExportFormat::Pdf, ExportFormat::Png, ExportFormat::Svg}) {
        for (bool several : {false, true}) {
            suggested = suggested || typed == Screen(SuggestedExportName(document_, f, several));
        }
    }
    if (suggested) {
        file_->setText(Screen(SuggestedExportName(document_, format, pageFiles_.size() > 1)));
    }
}

void ExportDialog::Browse() {
    if (!IsInteractive()) return;
    const QString extension = QString::fromLatin1(ExportFormatName(Format()));
    const QString chosen = QFileDialog::getSaveFileName(
        dialog_.get(), QStringLiteral("Export to"), file_->text(),
        QStringLiteral("%1 files (*.%2)").arg(extension.toUpper(), extension));
    if (!chosen.isEmpty()) file_->setText(chosen);
}

bool ExportDialog::Export() {
    const std::vector<int> pages = ChosenPages();
    if (pages.empty()) {
        MsgAlert(
            "The pages to export are not within 1 to " + std::to_string(pageFiles_.size()) + ".",
            "Export");
        range_->setFocus();
        return false;
    }
    ExportRequest request;
    request.format = Format();
    request.pages = pages;
    request.output = file_->text().toStdString();
    request.dpi = dpi_->value();
    request.title = document_;
    request.document = properties_;
    try {
        CursorWait();
        written_ = ExportPages(pageFiles_, frame_, request);
        CursorArrow();
    } catch (const ExportError& error) {
        CursorArrow();
        MsgAlert(std::string("Nothing more was exported: ") + error.what(), "Export");
        file_->setFocus();
        return false;
    }
    dialog_->accept();
    return true;
}

void ExportDialog::Exec() {
    ExecDialog(*dialog_, [this] { Export(); });
}

}  // namespace tp
