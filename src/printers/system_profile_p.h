#pragma once
// Internal to the toolkit: not part of its API.

#include <string>

#include "system/ini_file_p.h"

namespace tp {

// The system profile. Its "Devices" section is the printer list (name = driver,port), built from
// the printers that exist now; "windows" / "device" is tagprint's own default printer
// ("name,driver,port"), which starts as the spooler's default printer.
std::string SystemProfilePath();
std::string GetProfString(const std::string& section, const std::string& key = {},
                          const std::string& defaultValue = {});
bool WriteProfString(const std::string& section, const std::string& key, const std::string& value);

}  // namespace tp
