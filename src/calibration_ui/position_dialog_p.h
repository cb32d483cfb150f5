#pragma once
// Internal to the toolkit: not part of its API.

#include <QObject>
#include <memory>
#include <string>

#include "calibration/settings_file.h"

class QAbstractButton;
class QButtonGroup;
class QDialog;
class QLabel;
class QLineEdit;
class QWidget;

namespace tp {

// What the position adjustment dialog shows and edits.
struct PositionValues {
    std::string cCorrection = "0";  // the line correction's size as stored
    double nCorrection = 0;
    std::string cPolarity = "-";  // "-": lines removed, "+": lines added
    int nDirection = 0;           // 1 remove, 2 add, 0 neither chosen yet
    int nCount = 0;               // lines to remove or add
    double nMultPoint = 1;
    double nBoxCor = 0;
    int nBoxButton = 1;  // 1: graphics move up ("-" stored), 2: down ("+")
    std::string cBoxPolarity = "-";
    std::string cPrinter;
};

// The values as the application's settings hold them (defaults where a key is missing).
PositionValues LoadPositionValues(const CalibrationSettings& settings);
// The current correction as the dialog shows it: the polarity, then the size ("-2", "+1").
std::string CorrectionLabel(const std::string& polarity, const std::string& size);
// The dialog's title for a printer.
std::string PositionDialogTitle(const std::string& printer);

// The "PRINTLEN" dialog of a resource library, bound to the values: the direction, line count,
// point multiplier and graphics correction fields, and the actions Print Test Grid, Change
// Printer, Okay (apply), Close and Help.
class PositionDialog : public QObject {
  public:
    // Control ids of the template.
    enum Id {
        kPrintTestGrid = 12,
        kRemove = 13,
        kAdd = 14,
        kGraphicsUp = 15,
        kGraphicsDown = 16,
        kCorrectionLabel = 20,
        kOkay = 11,
        kClose = 2,
        kHelp = 4,
        kChangePrinter = 35,
        kLineCount = 101,
        kMultPoint = 102,
        kBoxCor = 103,
    };

    // nLineAdj receives the line adjustment of each apply and printer change.
    PositionDialog(int library, QWidget* owner, PositionValues values, int& nLineAdj);
    ~PositionDialog() override;

    // Null when the library holds no usable "PRINTLEN" template.
    QDialog* dialog() const { return dialog_.get(); }
    template <class T>
    T* control(int id) const;
    // The values as the dialog holds them now (fields included).
    PositionValues values();

    // Runs the dialog modally, centred on its owner, until it is closed. Without a person to
    // answer (non-interactive mode) it closes at once.
    void Exec();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Bind();
    void Show();  // values into the controls
    void Take();  // the fields into the values
    void PrintTestGrid();
    void ChangePrinter();
    void Apply();

    std::unique_ptr<QDialog> dialog_;
    PositionValues values_;
    int& lineAdjustment_;
    QButtonGroup* direction_ = nullptr;
    QButtonGroup* graphics_ = nullptr;
    QLabel* label_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLineEdit* multPoint_ = nullptr;
    QLineEdit* boxCor_ = nullptr;
};

}  // namespace tp
