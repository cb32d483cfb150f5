#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "calibration_ui/position_dialog_p.h"
#include "calibration_ui/prn_len.h"
#include "core/numtext.h"
#include "core/text.h"
#include "kit/kit.h"
#include "kit/launch_p.h"
#include "kit/resources_p.h"
#include "printer/printer_selection.h"
#include "system/files.h"
#include "system/samples_p.h"
#include "tagtext/font_table.h"
#include "tagtext/tag_print.h"

namespace tp {

namespace {

namespace key = settings_key;

constexpr const char* kTitle = "Printing Position Adjustments For: ";
constexpr const char* kTestGrid = "PRINTEST.TXT";
constexpr const char* kApplied = "Adjustments made as requested.";
constexpr int kHelpTopic = 1122;

// The test grid prints in three faces of one family and the job's default font.
FontTable TestGridFonts() {
    return {{"TIMES NEW ROMAN", 0, -11, ""},
            {"TIMES NEW ROMAN", 0, -11, "BOLD"},
            {"TIMES NEW ROMAN", 0, -11, "ITALIC"},
            {"", 0, 0, ""},
            {"", 0, 0, ""},
            {"", 0, 0, ""}};
}

// Field templates: "99" a whole number of two digits, "9.99" one digit and two decimals. What
// does not fit a field cannot be typed into it, so no value is ever stored as asterisks.
QValidator* WholeOfTwoDigits(QObject* parent) {
    // An empty field is accepted, so the user can clear it; it is read back as 0.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), parent);
}
QValidator* OneDigitTwoDecimals(QObject* parent) {
    // Accepts "1", "1.", ".5" and "1.25" but not "12" or a minus sign. The direction of the
    // graphics correction comes from the radio buttons instead.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d?(\\.\\d{0,2})?")),
                                           parent);
}

}  // namespace

// Direction and count stay at 0, since they describe a change still to be made and not a stored
// value. An unreadable settings file raises from here through Get.
PositionValues LoadPositionValues(const CalibrationSettings& settings) {
    PositionValues v;
    v.cCorrection = settings.Get(key::kPrnLinCor, "0");
    v.nCorrection = SettingsNumber(v.cCorrection);
    v.cPolarity = settings.Get(key::kPrnLinPol, "-");
    v.nMultPoint = settings.GetNumber(key::kMultPoint, "1");
    v.nBoxCor = settings.GetNumber(key::kBoxCor, ".0");
    v.cBoxPolarity = settings.Get(key::kBoxCorPol, "-");
    // Any stored text other than exactly "-" selects the second button, down.
    v.nBoxButton = v.cBoxPolarity == "-" ? 1 : 2;
    v.cPrinter = settings.Get(key::kPrinterSpecs, "");
    return v;
}

std::string CorrectionLabel(const std::string& polarity, const std::string& size) {
    return Trim(polarity) + Trim(size);
}

std::string PositionDialogTitle(const std::string& printer) {
    return kTitle + printer;
}

// Controls are found by object name, so id 101 is looked up as "id101". The result is null when
// there is no dialog, no such name, or a control of another type.
template <class T>
T* PositionDialog::control(int id) const {
    return dialog_ ? dialog_->findChild<T*>(QStringLiteral("id%1").arg(id)) : nullptr;
}
// The template's body is in this file, so other files can link just the types instantiated here. A
// new control type needs its own line.
template QAbstractButton* PositionDialog::control<QAbstractButton>(int) const;
template QRadioButton* PositionDialog::control<QRadioButton>(int) const;
template QLineEdit* PositionDialog::control<QLineEdit>(int) const;
template QLabel* PositionDialog::control<QLabel>(int) const;

// The line adjustment is held by reference, so the caller's variable must outlive this object.
PositionDialog::PositionDialog(int library, QWidget* owner, PositionValues values, int& nLineAdj)
    : values_(std::move(values)), lineAdjustment_(nLineAdj) {
    EnsureApplication();
    std::unique_ptr<QWidget> loaded = LoadDialogTemplate(library, "PRINTLEN", owner);
    auto* dialog = qobject_cast<QDialog*>(loaded.get());
    if (!dialog) return;
    // Ownership moves after the cast has succeeded; until then an early return still deletes the
    // loaded widget.
    loaded.release();
    dialog_.reset(dialog);
    Bind();
    // Bind drops the dialog when a control is missing, and Show would then use null or deleted
    // controls.
    if (!dialog_) return;
    dialog_->setWindowTitle(ToScreen(PositionDialogTitle(values_.cPrinter)));
    Show();
}

// Defined here because the header only declares QDialog, and deleting it through unique_ptr needs
// the full type.
PositionDialog::~PositionDialog() = default;

void PositionDialog::Bind() {
    auto* remove = control<QRadioButton>(kRemove);
    auto* add = control<QRadioButton>(kAdd);
    auto* up = control<QRadioButton>(kGraphicsUp);
    auto* down = control<QRadioButton>(kGraphicsDown);
    label_ = control<QLabel>(kCorrectionLabel);
    count_ = control<QLineEdit>(kLineCount);
    multPoint_ = control<QLineEdit>(kMultPoint);
    boxCor_ = control<QLineEdit>(kBoxCor);
    auto* okay = control<QAbstractButton>(kOkay);
    auto* close = control<QAbstractButton>(kClose);
    auto* help = control<QAbstractButton>(kHelp);
    auto* testGrid = control<QAbstractButton>(kPrintTestGrid);
    auto* changePrinter = control<QAbstractButton>(kChangePrinter);
    if (!remove || !add || !up || !down || !label_ || !count_ || !multPoint_ || !boxCor_ || !okay ||
        !close || !help || !testGrid || !changePrinter) {
        // One missing control rejects the whole template. The field pointers may still hold
        // addresses of deleted controls after this, so test dialog_ and not them.
        dialog_.reset();
        return;
    }

    // Two groups of two: the direction starts with neither chosen.
    direction_ = new QButtonGroup(dialog_.get());
    // The ids are the codes of nDirection and nBoxButton, which lets Take and Show use them
    // without translation.
    direction_->addButton(remove, 1);
    direction_->addButton(add, 2);
    graphics_ = new QButtonGroup(dialog_.get());
    graphics_->addButton(up, 1);
    graphics_->addButton(down, 2);
    // Take does not read this group, so the choice enters the values here. The signal comes from
    // clicks and not from setChecked, so Show does not trigger it.
    connect(graphics_, &QButtonGroup::idClicked, this, [this](int button) {
        values_.nBoxButton = button;
        values_.cBoxPolarity = button == 1 ? "-" : "+";
    });

    count_->setValidator(WholeOfTwoDigits(count_));
    count_->setMaxLength(2);
    for (QLineEdit* field : {multPoint_, boxCor_}) {
        field->setValidator(OneDigitTwoDecimals(field));
        field->setMaxLength(4);
    }
    for (QLineEdit* field : {count_, multPoint_, boxCor_}) field->installEventFilter(this);

    connect(testGrid, &QAbstractButton::clicked, this, [this] { PrintTestGrid(); });
    connect(changePrinter, &QAbstractButton::clicked, this, [this] { ChangePrinter(); });
    connect(okay, &QAbstractButton::clicked, this, [this] { Apply(); });
    // Closing applies nothing: what was typed since the last Okay stays in the fields.
    connect(close, &QAbstractButton::clicked, dialog_.get(), &QDialog::reject);
    connect(help, &QAbstractButton::clicked, this, [] { HelpTopic(kHelpTopic); });
}

void PositionDialog::Show() {
    label_->setText(ToScreen(CorrectionLabel(values_.cPolarity, values_.cCorrection)));
    // No direction is chosen until the user chooses one, or a printer change sets it.
    direction_->setExclusive(false);
    // An exclusive group refuses to clear its checked button, so both are set while exclusivity is
    // off. With nDirection 0 neither id matches and both end up clear.
    for (QAbstractButton* button : direction_->buttons())
        button->setChecked(direction_->id(button) == values_.nDirection);
    direction_->setExclusive(true);
    // Any value but 1 becomes 2, so the lookup cannot return null.
    graphics_->button(values_.nBoxButton == 1 ? 1 : 2)->setChecked(true);
    count_->setText(QString::number(values_.nCount));
    multPoint_->setText(QString::number(values_.nMultPoint, 'f', 2));
    boxCor_->setText(QString::number(values_.nBoxCor, 'f', 2));
}

void PositionDialog::Take() {
    // checkedId gives -1 when neither button is chosen, which the values hold as 0.
    values_.nDirection = direction_->checkedId() > 0 ? direction_->checkedId() : 0;
    values_.nCount = static_cast<int>(ReadNumber(count_->text().toStdString()));
    values_.nMultPoint = ReadNumber(multPoint_->text().toStdString());
    values_.nBoxCor = ReadNumber(boxCor_->text().toStdString());
}

PositionValues PositionDialog::values() {
    if (dialog_) Take();
    return values_;
}

void PositionDialog::PrintTestGrid() {
    // The grid of the current directory, else the one installed with the toolkit.
    auto job = TTagPrint::New(SampleFile(kTestGrid), "", TestGridFonts(), {}, true);
    // The dialog has made the calibrated printer the default printer; the job keeps it so.
    job->Activate(true);
}

void PositionDialog::ChangePrinter() {
    // A printer dialog that is cancelled changes nothing: the corrections made by hand are only
    // replaced by a new printer's automatic values when there is a new printer.
    if (!PrinterSetup(dialog_.get())) return;
    Take();
    PrinterSpecs(lineAdjustment_, values_.cPolarity, values_.nCorrection, values_.cCorrection,
                 values_.nMultPoint, values_.cPrinter, values_.nBoxCor, values_.nBoxButton);
    // PrinterSpecs is given the button number and not the letter, so the letter is derived again
    // here. The line count is not passed either, and Show puts it back as typed.
    values_.cBoxPolarity = values_.nBoxButton == 1 ? "-" : "+";
    values_.nDirection = values_.cPolarity == "-" ? 1 : 2;
    dialog_->setWindowTitle(ToScreen(PositionDialogTitle(values_.cPrinter)));
    Show();
}

void PositionDialog::Apply() {
    Take();
    // The fields keep their contents afterwards, so a second Okay passes the same direction and
    // count again.
    PrnAdjust(lineAdjustment_, "Q", values_.nDirection, values_.nCount, values_.cPolarity,
              values_.nCorrection, values_.cCorrection, values_.nMultPoint, values_.nBoxCor,
              values_.nBoxButton);
    // The text is rebuilt from the number so that the label matches it: 3 becomes " 3" in width 2,
    // then "3" once trimmed.
    values_.cCorrection = SettingsNumberText(values_.nCorrection, 2, 0, true);
    label_->setText(ToScreen(CorrectionLabel(values_.cPolarity, values_.cCorrection)));
    // setText merely schedules a redraw; this draws the new correction before the message is
    // shown.
    label_->repaint();
    MsgInfo(kApplied);
}

void PositionDialog::Exec() {
    if (!dialog_ || !IsInteractive()) return;
    if (QWidget* owner = dialog_->parentWidget()) {
        // Lines up the two centres: an owner of 800 by 600 at (100, 100) has its centre at (499,
        // 399), a dialog of 400 by 300 has its own at (199, 149), so it moves to (300, 250).
        dialog_->move(owner->geometry().center() - dialog_->rect().center());
    }
    dialog_->exec();
}

bool PositionDialog::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::FocusIn) {
        // The whole value is selected, so what is typed replaces it: tabbing to a line count of
        // 0 and typing 2 gives 2, not 20 or 02, and a full field like 1.00 takes a new value.
        QTimer::singleShot(0, field, [field] {
            // Runs after the current event, because a mouse click that gives the focus then places
            // the cursor and would undo a selection made at once. The focus may have moved on by
            // then, hence the test.
            if (field->hasFocus()) field->selectAll();
        });
    }
    // The event goes on to the field, which needs it to take the focus as usual.
    return false;
}

}  // namespace tp
