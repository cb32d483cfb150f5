#include "printers/printer_list.h"
#include "printers/system_profile_p.h"
#include "system/files.h"
#include "system/ini_text_p.h"

// The system profile: win.ini in the system directory, except for the printer entries. The
// "Devices" section is always the printer list as it is now, never a stale copy in the file; the
// default printer is tagprint's own choice when one was written, else the spooler's.
namespace tp {

namespace {

std::string CutValue(std::string value) {
    if (value.size() > kProfileValueMax) value.resize(kProfileValueMax);
    return value;
}

std::string DevicesEntry(const std::string& key, const std::string& defaultValue) {
    const std::vector<PrinterEntry> printers = EnumPrinters();
    if (key.empty()) {
        std::string names;
        for (const PrinterEntry& p : printers) {
            names += p.name;
            names += '\0';
        }
        return names.empty() ? defaultValue : names;
    }
    for (const PrinterEntry& p : printers) {
        if (ini::NamesEqual(p.name, key)) return CutValue(p.driver + "," + p.port);
    }
    return defaultValue;
}

// "name,driver,port" of the spooler's default printer when it is in the list, else of the first
// printer; "" without printers.
std::string SpoolerDevice() {
    const std::vector<PrinterEntry> printers = EnumPrinters();
    if (printers.empty()) return {};
    const std::string spoolerDefault = SpoolerDefaultPrinter();
    const PrinterEntry* chosen = &printers.front();
    for (const PrinterEntry& p : printers) {
        if (!spoolerDefault.empty() && p.name == spoolerDefault) {
            chosen = &p;
            break;
        }
    }
    return CutValue(chosen->name + "," + chosen->driver + "," + chosen->port);
}

}  // namespace

std::string SystemProfilePath() {
    return JoinPath(GetWinDir(), "win.ini");
}

std::string GetProfString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) {
    if (ini::NamesEqual(section, "Devices")) return DevicesEntry(key, defaultValue);
    if (ini::NamesEqual(section, "windows") && ini::NamesEqual(key, "device")) {
        // An empty entry is no choice: tagprint then follows the spooler like a fresh install.
        const std::string chosen = GetPvProfString(section, key, "", SystemProfilePath());
        return chosen.empty() ? SpoolerDevice() : chosen;
    }
    return GetPvProfString(section, key, defaultValue, SystemProfilePath());
}

bool WriteProfString(const std::string& section, const std::string& key, const std::string& value) {
    return WritePProString(section, key, value, SystemProfilePath());
}

}  // namespace tp
