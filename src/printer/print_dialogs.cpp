#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "core/encoding.h"
#include "printer/print_dialogs_p.h"
#include "system/files.h"

namespace tp {

namespace {

constexpr int kMaxPage = 99999;
constexpr int kMaxCopies = 999;
constexpr int kUserPaper = 256;

// The papers the setup dialog offers, by the numbers device modes use.
struct Paper {
    int number;
    const char* label;
};
constexpr Paper kPapers[] = {
    {0, "Printer default"},
    {1, "Letter"},
    {5, "Legal"},
    {7, "Executive"},
    {8, "A3"},
    {9, "A4"},
    {11, "A5"},
    {13, "B5 (JIS)"},
};

QString Text(const std::string& ansi) {
    return QString::fromStdString(AnsiToUtf8(ansi));
}

QComboBox* PrinterCombo(QWidget* parent, const std::vector<PrinterEntry>& printers, int index) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("printer");
    for (const PrinterEntry& p : printers) combo->addItem(Text(p.name));
    if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
    return combo;
}

QRadioButton* Radio(const char* text, const char* name, QButtonGroup* group, int id) {
    auto* radio = new QRadioButton(QObject::tr(text));
    radio->setObjectName(name);
    group->addButton(radio, id);
    return radio;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

int PrinterIndex(const std::vector<PrinterEntry>& printers, const std::string& name) {
    const auto it = std::find_if(printers.begin(), printers.end(),
                                 [&name](const PrinterEntry& p) { return p.name == name; });
    return it == printers.end() ? 0 : static_cast<int>(it - printers.begin());
}

PrintDialogState InitialPrintState(const std::vector<PrinterEntry>& printers,
                                   const PrinterSelection& selection, bool offerSelection,
                                   const std::optional<PageRange>& preselect) {
    PrintDialogState s;
    s.printers = printers;
    s.printerIndex = PrinterIndex(printers, selection.name);
    s.selectionEnabled = offerSelection;
    s.copies = std::clamp(selection.devMode.copies, 1, kMaxCopies);
    if (preselect) {
        s.range = RangeChoice::Pages;
        s.pages = *preselect;
    } else if (offerSelection) {
        s.range = RangeChoice::Selection;
    }
    return s;
}

SetupDialogState InitialSetupState(const std::vector<PrinterEntry>& printers,
                                   const PrinterSelection& selection) {
    SetupDialogState s;
    s.printers = printers;
    s.printerIndex = PrinterIndex(printers, selection.name);
    s.orientation = selection.devMode.orientation;
    s.paperSize = selection.devMode.paperSize;
    return s;
}

// ---- print dialog ----

PrintDialog::PrintDialog(QWidget* parent, const PrintDialogState& initial)
    : QDialog(parent), initial_(initial) {
    setWindowTitle(tr("Print"));
    setObjectName("printDialog");

    printer_ = PrinterCombo(this, initial.printers, initial.printerIndex);

    auto* rangeBox = new QGroupBox(tr("Print range"), this);
    range_ = new QButtonGroup(this);
    auto* all = Radio("&All", "rangeAll", range_, static_cast<int>(RangeChoice::All));
    auto* pages = Radio("Pa&ges", "rangePages", range_, static_cast<int>(RangeChoice::Pages));
    auto* sel =
        Radio("&Selection", "rangeSelection", range_, static_cast<int>(RangeChoice::Selection));
    sel->setEnabled(initial.selectionEnabled);
    from_ = new QSpinBox(rangeBox);
    from_->setObjectName("pageFrom");
    from_->setRange(1, kMaxPage);
    to_ = new QSpinBox(rangeBox);
    to_->setObjectName("pageTo");
    to_->setRange(1, kMaxPage);
    const PageRange start{std::max(1, initial.pages.from),
                          std::max(std::max(1, initial.pages.from), initial.pages.to)};
    from_->setValue(start.from);
    to_->setValue(start.to);
    // Typing a page number means printing pages.
    auto choosePages = [pages] { pages->setChecked(true); };
    connect(from_, &QSpinBox::valueChanged, this, choosePages);
    connect(to_, &QSpinBox::valueChanged, this, choosePages);

    const RangeChoice range = (initial.range == RangeChoice::Selection && !initial.selectionEnabled)
                                  ? RangeChoice::All
                                  : initial.range;
    range_->button(static_cast<int>(range))->setChecked(true);

    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(pages);
    pagesRow->addWidget(new QLabel(tr("&from:"), rangeBox));
    pagesRow->addWidget(from_);
    pagesRow->addWidget(new QLabel(tr("&to:"), rangeBox));
    pagesRow->addWidget(to_);
    auto* rangeLayout = new QVBoxLayout(rangeBox);
    rangeLayout->addWidget(all);
    rangeLayout->addLayout(pagesRow);
    rangeLayout->addWidget(sel);

    copies_ = new QSpinBox(this);
    copies_->setObjectName("copies");
    copies_->setRange(1, kMaxCopies);
    copies_->setValue(std::clamp(initial.copies, 1, kMaxCopies));

    auto* form = new QFormLayout;
    form->addRow(tr("&Printer:"), printer_);
    form->addRow(tr("&Copies:"), copies_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(rangeBox);
    layout->addWidget(OkCancel(this));
}

PrintDialogState PrintDialog::state() const {
    PrintDialogState s = initial_;
    s.printerIndex = printer_->currentIndex();
    s.range = static_cast<RangeChoice>(range_->checkedId());
    // A range typed backwards ("5 to 2") means the same pages.
    s.pages = {std::min(from_->value(), to_->value()), std::max(from_->value(), to_->value())};
    s.copies = copies_->value();
    return s;
}

// ---- printer-setup dialog ----

PrinterSetupDialog::PrinterSetupDialog(QWidget* parent, const SetupDialogState& initial)
    : QDialog(parent), initial_(initial) {
    setWindowTitle(tr("Print Setup"));
    setObjectName("printerSetupDialog");

    printer_ = PrinterCombo(this, initial.printers, initial.printerIndex);

    auto* orientationBox = new QGroupBox(tr("Orientation"), this);
    orientation_ = new QButtonGroup(this);
    auto* portrait =
        Radio("P&ortrait", "portrait", orientation_, static_cast<int>(Orientation::Portrait));
    auto* landscape =
        Radio("&Landscape", "landscape", orientation_, static_cast<int>(Orientation::Landscape));
    (initial.orientation == Orientation::Landscape ? landscape : portrait)->setChecked(true);
    auto* orientationLayout = new QHBoxLayout(orientationBox);
    orientationLayout->addWidget(portrait);
    orientationLayout->addWidget(landscape);

    paper_ = new QComboBox(this);
    paper_->setObjectName("paper");
    for (const Paper& p : kPapers) paper_->addItem(tr(p.label), p.number);
    int paperIndex = paper_->findData(initial.paperSize);
    if (paperIndex < 0) {
        // A paper set by number or user size that the list does not name stays selectable, so
        // pressing OK does not change it.
        const QString label = initial.paperSize == kUserPaper
                                  ? tr("User size")
                                  : tr("Paper %1").arg(initial.paperSize);
        paper_->addItem(label, initial.paperSize);
        paperIndex = paper_->count() - 1;
    }
    paper_->setCurrentIndex(paperIndex);

    auto* form = new QFormLayout;
    form->addRow(tr("&Printer:"), printer_);
    form->addRow(tr("Pape&r:"), paper_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(orientationBox);
    layout->addWidget(OkCancel(this));
}

SetupDialogState PrinterSetupDialog::state() const {
    SetupDialogState s = initial_;
    s.printerIndex = printer_->currentIndex();
    s.orientation = static_cast<Orientation>(orientation_->checkedId());
    s.paperSize = paper_->currentData().toInt();
    return s;
}

}  // namespace tp
