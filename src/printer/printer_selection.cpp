#include "printer/printer_selection.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "kit/kit.h"
#include "printer/print_dialogs_p.h"
#include "printers/printer_list.h"
#include "printers/system_profile_p.h"
#include "session/session_p.h"

namespace tp {

namespace {

// Extended errors of the print dialogs, with the numbers applications compare against.
constexpr int kNoPrinters = 0x1007;  // no printer is installed
constexpr int kNoContext = 0x100A;   // a printer was chosen but its context could not be made

constexpr int kUserPaper = 256;
constexpr int kQualityDraft = -1;
constexpr int kQualityHigh = -4;

}  // namespace

// The printer selection's part of the session.
struct SelectionState {
    std::optional<PrinterSelection> selection;  // unset: taken from the default printer when used
    int comDlgError = 0;                        // the last print or setup dialog's error
    std::optional<PageRange> lastRange;         // the pages the last print dialog chose
    SelectionDefaults defaults;
    std::string programPrinter;  // empty: the system profile's default printer
};

namespace {

SelectionState& State() {
    return FirstUse(TheSession().selection);
}

struct DeviceText {
    std::string name;
    std::string driver;
    std::string port;
};

// "name,driver,port". Driver and port never hold a comma, so the last two commas divide the
// entry and a name that holds one still comes back whole.
DeviceText ParseDeviceText(const std::string& text) {
    const auto portComma = text.rfind(',');
    if (portComma == std::string::npos) return {text, {}, {}};
    const auto driverComma = portComma == 0 ? std::string::npos : text.rfind(',', portComma - 1);
    if (driverComma == std::string::npos) {
        return {text.substr(0, portComma), text.substr(portComma + 1), {}};
    }
    return {text.substr(0, driverComma), text.substr(driverComma + 1, portComma - driverComma - 1),
            text.substr(portComma + 1)};
}

const PrinterEntry* Find(const std::vector<PrinterEntry>& list, const std::string& name) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&name](const PrinterEntry& p) { return p.name == name; });
    return it == list.end() ? nullptr : &*it;
}

// The name of this program's default printer: the one it chose for itself, else the system
// profile's; when the profile names none, the spooler's default, else the first printer of the
// list.
std::string DefaultPrinterName(const std::vector<PrinterEntry>& list) {
    std::string name = State().programPrinter;
    if (name.empty()) name = ParseDeviceText(GetProfString("windows", "device", "")).name;
    if (name.empty()) name = SpoolerDefaultPrinter();
    if (name.empty() && !list.empty()) name = list.front().name;
    return name;
}

void TakePrinter(PrinterSelection& selection, const PrinterEntry& printer) {
    selection.name = printer.name;
    selection.driver = printer.driver;
    selection.port = printer.port;
}

PrinterSelection FromDefaultPrinter() {
    PrinterSelection selection;
    selection.devMode = State().defaults.devMode;
    selection.outputFile = State().defaults.outputFile;
    selection.document = State().defaults.document;
    const std::vector<PrinterEntry> list = EnumPrinters();
    if (list.empty()) return selection;
    const PrinterEntry* printer = Find(list, DefaultPrinterName(list));
    TakePrinter(selection, printer != nullptr ? *printer : list.front());
    return selection;
}

// A scripted answer of Cancel or No closes a dialog as cancelled; anything else, or no answer,
// as OK on what it showed.
bool ScriptedOk() {
    const std::optional<Answer> answer = PopAnswer();
    return !(answer == Answer::Cancel || answer == Answer::No);
}

}  // namespace

std::string ModelPrinterName(const std::string& model) {
    return ParseDeviceText(model).name;
}

void SetSelectionDefaults(SelectionDefaults defaults) {
    State().defaults = std::move(defaults);
    PrinterInit();
}

const SelectionDefaults& GetSelectionDefaults() {
    return State().defaults;
}

ProgramPrinter::ProgramPrinter(std::string name) {
    if (name.empty()) return;
    previous_ = std::exchange(State().programPrinter, std::move(name));
    active_ = true;
    PrinterInit();
}

void ProgramPrinter::Restore() {
    if (!active_) return;
    State().programPrinter = std::move(previous_);
    active_ = false;
    PrinterInit();
}

PrinterSelection& CurrentSelection() {
    SelectionState& s = State();
    if (!s.selection) s.selection = FromDefaultPrinter();
    return *s.selection;
}

bool HasSelection() {
    return !CurrentSelection().name.empty();
}

void PrinterInit() {
    State().selection.reset();
}

HDC GetPrintDefault() {
    if (!HasSelection()) return nullptr;
    return CreatePrinterDC(CurrentSelection());
}

HDC GetPrintDC(QWidget* parent, bool offerSelection, std::optional<PageRange> preselect) {
    SelectionState& s = State();
    s.comDlgError = 0;
    const std::vector<PrinterEntry> list = EnumPrinters();
    if (list.empty()) {
        s.comDlgError = kNoPrinters;
        return nullptr;
    }
    PrinterSelection& selection = CurrentSelection();
    PrintDialogState chosen = InitialPrintState(list, selection, offerSelection, preselect);
    if (IsInteractive()) {
        EnsureApplication();
        PrintDialog dialog(parent, chosen);
        if (dialog.exec() != QDialog::Accepted) return nullptr;
        chosen = dialog.state();
    } else if (!ScriptedOk()) {
        return nullptr;
    }

    const int index = std::clamp(chosen.printerIndex, 0, static_cast<int>(list.size()) - 1);
    TakePrinter(selection, list[index]);
    selection.devMode.copies = chosen.copies;
    s.lastRange =
        chosen.range == RangeChoice::Pages ? std::optional<PageRange>(chosen.pages) : std::nullopt;
    HDC dc = CreatePrinterDC(selection);
    if (!dc) s.comDlgError = kNoContext;
    return dc;
}

int ComDlgXErr() {
    return State().comDlgError;
}

std::optional<PageRange> PrnGetPagNums() {
    return State().lastRange;
}

bool PrinterSetup(QWidget* parent) {
    SelectionState& s = State();
    s.comDlgError = 0;
    const std::vector<PrinterEntry> list = EnumPrinters();
    if (list.empty()) {
        s.comDlgError = kNoPrinters;
        return false;
    }
    PrinterSelection& selection = CurrentSelection();
    SetupDialogState chosen = InitialSetupState(list, selection);
    if (IsInteractive()) {
        EnsureApplication();
        PrinterSetupDialog dialog(parent, chosen);
        if (dialog.exec() != QDialog::Accepted) return false;
        chosen = dialog.state();
    } else if (!ScriptedOk()) {
        return false;
    }

    const int index = std::clamp(chosen.printerIndex, 0, static_cast<int>(list.size()) - 1);
    TakePrinter(selection, list[index]);
    selection.devMode.orientation = chosen.orientation;
    selection.devMode.paperSize = chosen.paperSize;
    return true;
}

std::string PrnGetName() {
    return CurrentSelection().name;
}
std::string PrnGetDrive() {
    return CurrentSelection().driver;
}
std::string PrnGetPort() {
    return CurrentSelection().port;
}

bool IsPrinter() {
    const std::vector<PrinterEntry> list = EnumPrinters();
    const std::string name = DefaultPrinterName(list);
    if (name.empty()) return false;
    const PrinterEntry* printer = Find(list, name);
    // A queue missing from the list may have been added since the list was taken: the spooler
    // is asked about it directly.
    if (printer == nullptr || printer->kind == PrinterKind::Spooler) {
        return SpoolerQueueReady(name);
    }
    if (printer->kind == PrinterKind::Virtual) return printer->page.ready;
    return true;
}

void PrnPortrait() {
    CurrentSelection().devMode.orientation = Orientation::Portrait;
}
void PrnLandscape() {
    CurrentSelection().devMode.orientation = Orientation::Landscape;
}
int PrnGetOrientation() {
    return static_cast<int>(CurrentSelection().devMode.orientation);
}

// Setters leave the device mode unchanged when given a value no printer could take.
void PrnSetCopies(int copies) {
    if (copies >= 1) CurrentSelection().devMode.copies = copies;
}

void PrnSetSize(int widthTenthsMm, int heightTenthsMm) {
    if (widthTenthsMm <= 0 || heightTenthsMm <= 0) return;
    DeviceMode& mode = CurrentSelection().devMode;
    mode.paperSize = kUserPaper;
    mode.paperWidth = widthTenthsMm;
    mode.paperLength = heightTenthsMm;
}

void PrnSetPage(int paperSize) {
    if (paperSize >= 0) CurrentSelection().devMode.paperSize = paperSize;
}

void PrnBinSource(int bin) {
    if (bin >= 0) CurrentSelection().devMode.defaultSource = bin;
}

void DraftMode(bool draft) {
    CurrentSelection().devMode.printQuality = draft ? kQualityDraft : kQualityHigh;
}

}  // namespace tp
