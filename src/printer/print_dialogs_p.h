#pragma once
// Internal to the toolkit: not part of its API.

#include <QDialog>
#include <vector>

#include "printer/printer_selection.h"
#include "printers/printer_list.h"

class QButtonGroup;
class QComboBox;
class QSpinBox;

// The print and printer-setup dialogs. They show and edit a state and know nothing of the
// process-wide selection: the caller fills the state from the selection and applies what comes
// back, so that a scripted (non-interactive) answer and a person pressing OK on an unchanged
// dialog give the same result.
namespace tp {

enum class RangeChoice { All, Pages, Selection };

struct PrintDialogState {
    std::vector<PrinterEntry> printers;
    int printerIndex = 0;
    RangeChoice range = RangeChoice::All;
    bool selectionEnabled = false;
    PageRange pages;
    int copies = 1;
};

// The state the print dialog opens with: the selected printer, and the range chosen by the
// preselected pages when given, else "selection" when offered, else all pages.
PrintDialogState InitialPrintState(const std::vector<PrinterEntry>& printers,
                                   const PrinterSelection& selection, bool offerSelection,
                                   const std::optional<PageRange>& preselect);

struct SetupDialogState {
    std::vector<PrinterEntry> printers;
    int printerIndex = 0;
    Orientation orientation = Orientation::Portrait;
    int paperSize = 0;  // 0: the printer's default paper
};

SetupDialogState InitialSetupState(const std::vector<PrinterEntry>& printers,
                                   const PrinterSelection& selection);

// The printer of the list that the selection names; 0 (the first) when it names none.
int PrinterIndex(const std::vector<PrinterEntry>& printers, const std::string& name);

// Printer combo box, range (all / pages from-to / selection) and number of copies.
class PrintDialog : public QDialog {
  public:
    PrintDialog(QWidget* parent, const PrintDialogState& initial);
    PrintDialogState state() const;

  private:
    PrintDialogState initial_;
    QComboBox* printer_ = nullptr;
    QButtonGroup* range_ = nullptr;
    QSpinBox* from_ = nullptr;
    QSpinBox* to_ = nullptr;
    QSpinBox* copies_ = nullptr;
};

// Printer combo box, orientation and paper.
class PrinterSetupDialog : public QDialog {
  public:
    PrinterSetupDialog(QWidget* parent, const SetupDialogState& initial);
    SetupDialogState state() const;

  private:
    SetupDialogState initial_;
    QComboBox* printer_ = nullptr;
    QButtonGroup* orientation_ = nullptr;
    QComboBox* paper_ = nullptr;
};

}  // namespace tp
