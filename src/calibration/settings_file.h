#pragma once
// The calibration/ area: calibration settings files and automatic calibration (PrintAdj). It may
// use: printer. The map of all areas is docs/architecture.md.

#include <string>
#include <utility>
#include <vector>

#include "core/export.h"

// The calibration settings file of an application: an INI file named after its settings name,
// with one section of that name. It lives in the system directory when a file of that name
// exists there (put there from outside; nothing here creates it), else in the current directory,
// where the first write creates it. The choice is made afresh each time the file is located.
namespace tp {

namespace settings_key {
inline constexpr const char* kPrnUpd = "PrnUpd";
inline constexpr const char* kPrnLinCor = "PrnLinCor";
inline constexpr const char* kPrnLinPol = "PrnLinPol";
inline constexpr const char* kMultPoint = "MultPoint";
inline constexpr const char* kPrinterSpecs = "PrinterSpecs";
inline constexpr const char* kBoxCor = "BoxCor";
inline constexpr const char* kBoxCorPol = "BoxCorPol";
inline constexpr const char* kBoxCorH = "BoxCorH";
inline constexpr const char* kBoxCorPolH = "BoxCorPolH";
inline constexpr const char* kPrintFontN = "PrintFontN";
inline constexpr const char* kLpt1 = "Lpt1";
}  // namespace settings_key

// The two candidates: the system-directory file and the current-directory file.
TP_EXPORT std::string SystemSettingsFile(const std::string& name);
TP_EXPORT std::string CurrentDirSettingsFile(const std::string& name);
// The file in use for `name` now.
TP_EXPORT std::string LocateSettingsFile(const std::string& name);

// A program may keep every settings file in one directory of its own instead: the command line
// keeps them in the system directory, never in whatever directory it is started from. Empty (the
// default) restores the rule above.
TP_EXPORT void SetSettingsDirectory(std::string dir);

// Number text of the settings file: `value` rounded to `decimals` (halves away from zero) and
// right-aligned in `width` characters, asterisks when it does not fit; `trimmed` drops the
// leading blanks.
TP_EXPORT std::string SettingsNumberText(double value, int width, int decimals, bool trimmed);
// A stored number read back: text that does not start with a number (asterisks included) is 0.
TP_EXPORT double SettingsNumber(const std::string& text);

// A correction size with its sign key: "+" makes the correction negative, anything else leaves
// it positive ("BoxCor" 0.10 with "BoxCorPol" "+" is -0.1).
TP_EXPORT double SignedCorrection(const std::string& sizeText, const std::string& polarity);

class TP_EXPORT CalibrationSettings {
  public:
    // Locates the file for the settings name `name`, which is also the section.
    explicit CalibrationSettings(std::string name);
    CalibrationSettings(std::string file, std::string section);

    const std::string& File() const { return file_; }
    const std::string& Section() const { return section_; }

    // A missing file or key gives the default. A file that is there but cannot be read raises
    // an ErrorRecord naming it and the reason: calibration read from nowhere would print in the
    // wrong places without a word.
    std::string Get(const std::string& key, const std::string& defaultValue) const;
    double GetNumber(const std::string& key, const std::string& defaultValue) const;
    // Writes one key. A write that fails (the directory or file is read-only, the disk full, the
    // file there but unreadable) raises an ErrorRecord naming the file and the reason; the file
    // is left as it was. Retry writes again; Default goes on without the value.
    void Set(const std::string& key, const std::string& value) const;

    // Writes several keys as one change: the file is replaced once, holding all of them, so a
    // failure or a stop halfway leaves the file as it was rather than holding some of the new
    // values with others of the old. Failures raise as Set's do.
    using Entries = std::vector<std::pair<std::string, std::string>>;
    void SetAll(const Entries& entries) const;

  private:
    std::string file_;
    std::string section_;
};

}  // namespace tp
