#include "printer/print_functions.h"

#include <algorithm>

#include "core/text.h"
#include "kit/kit.h"
#include "printers/system_profile_p.h"
#include "session/session_p.h"

namespace tp {

namespace {

std::shared_ptr<TPrinter>& current() {
    return TheSession().printDevice;
}

// The printer list's names from the system profile: NUL-separated, one name each.
std::vector<std::string> PrinterNames() {
    std::vector<std::string> names;
    std::string name;
    for (char c : GetProfString("Devices")) {
        if (c == '\0') {
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else if (c != '\r' && c != '\n') {
            name += c;
        }
    }
    // The last name may come without a closing NUL.
    if (!name.empty()) names.push_back(name);
    return names;
}

// Position (from 1) of the chosen printer in `names`, or 0 for none.
size_t PickPrinter(const PrinterChoice& choice, const std::vector<std::string>& names) {
    if (const int* n = std::get_if<int>(&choice)) {
        // With three names, 3 is accepted, while 4 and -1 give 0.
        return *n >= 0 && static_cast<size_t>(*n) <= names.size() ? static_cast<size_t>(*n) : 0;
    }
    const std::string part = Lower(std::get<std::string>(choice));
    for (size_t i = 0; i < names.size(); ++i) {
        // The first name in list order that contains the part wins, wherever in the name it
        // stands.
        if (Lower(names[i]).find(part) != std::string::npos) return i + 1;
    }
    return 0;
}

}  // namespace

std::shared_ptr<TPrinter> PrintBegin(const std::string& cDocument, bool lUser, bool lMeta,
                                     const std::optional<PrinterChoice>& xModel, bool lModal,
                                     bool lSelection) {
    std::shared_ptr<TPrinter> device;
    if (!xModel) {
        device = TPrinter::New(cDocument, lUser, lMeta, std::nullopt, lModal, lSelection);
    } else {
        std::vector<std::string> names = PrinterNames();
        for (auto& name : names) {
            if (name.size() > 250) name.resize(250);
            // Trailing blanks go, so "Label  " becomes "Label"; a name of blanks alone becomes
            // empty but keeps its place, so positions stay valid.
            name.erase(name.find_last_not_of(' ') + 1);
        }
        const size_t index = PickPrinter(*xModel, names);
        if (index == 0) {
            // An unknown printer is no error: the user picks one.
            MsgBeep();
            device = TPrinter::New(cDocument, true, lMeta, std::nullopt, lModal, lSelection);
        } else {
            const std::string& name = names[index - 1];
            const std::string model = name + "," + GetProfString("Devices", name);
            // lUser is passed as false because New would otherwise, unless lModal is set, open the
            // print dialog and ignore the model.
            device = TPrinter::New(cDocument, false, lMeta, model, lModal, lSelection);
        }
    }
    current() = device;
    return device;
}

void PageBegin() {
    if (auto device = current()) device->StartPage();
}

void PageEnd() {
    if (auto device = current()) device->EndPage();
}

void PrintEnd() {
    // The local copy keeps the device alive while End() empties the slot through
    // ClearCurrentPrintDevice.
    if (auto device = current()) {
        if (device->lMeta) {
            device->Preview();
        } else {
            device->End();
        }
    }
    // A preview can return without ending the device, so the slot is emptied here too; the device
    // lives on while someone else holds it.
    current().reset();
}

std::shared_ptr<TPrinter> CurrentPrintDevice() {
    return current();
}

void ClearCurrentPrintDevice() {
    current().reset();
}

std::vector<std::string> aGetPrinters() {
    return PrinterNames();
}

void SetPrintDefault(const std::string& cName) {
    const std::string entry = GetProfString("Devices", cName);
    const size_t comma = entry.find(',');
    const std::string driver = entry.substr(0, comma);
    std::string port;
    if (comma != std::string::npos)
        port = entry.substr(comma + 1, entry.find(',', comma + 1) - comma - 1);
    WriteProfString("Windows", "Device", cName + "," + driver + "," + port);
}

}  // namespace tp
