#include "calibration/settings_file.h"

#include "core/numtext.h"
#include "errors/error_record.h"
#include "session/session_p.h"
#include "system/files.h"
#include "system/ini_file_p.h"
#include "system/ini_text_p.h"

namespace tp {

namespace {

// Generic codes of a failed read and write, as the error trap reports them.
constexpr int kReadError = 23;
constexpr int kWriteError = 24;

[[noreturn]] void RaiseFailure(const Failure& failure) {
    const bool reading = failure.step == Failure::Step::Read;
    ErrorRecord error = RecordOf(failure, "SETTINGS", reading ? 1 : 2,
                                 reading ? "Settings file not read" : "Settings file not written");
    error.GenCode = reading ? kReadError : kWriteError;
    error.CanRetry = true;
    error.CanDefault = true;
    throw error;
}

std::string& SettingsDirectory() {
    return TheSession().settingsDirectory;
}

}  // namespace

void SetSettingsDirectory(std::string dir) {
    SettingsDirectory() = std::move(dir);
}

std::string SystemSettingsFile(const std::string& name) {
    return JoinPath(GetWinDir(), name + ".ini");
}

std::string CurrentDirSettingsFile(const std::string& name) {
    return JoinPath(CurDir(), name + ".ini");
}

std::string LocateSettingsFile(const std::string& name) {
    // A directory set by the program wins without a check that the file exists there.
    if (!SettingsDirectory().empty()) return JoinPath(SettingsDirectory(), name + ".ini");
    std::string systemFile = SystemSettingsFile(name);
    return FileExists(systemFile) ? systemFile : CurrentDirSettingsFile(name);
}

std::string SettingsNumberText(double value, int width, int decimals, bool trimmed) {
    std::string text = FixedNumber(value, width, decimals);
    if (trimmed) {
        auto first = text.find_first_not_of(' ');
        // Text of blanks alone has no first character, and substr would throw on npos.
        text = first == std::string::npos ? std::string() : text.substr(first);
    }
    return text;
}

double SettingsNumber(const std::string& text) {
    return ReadNumber(text);
}

double SignedCorrection(const std::string& sizeText, const std::string& polarity) {
    double size = ReadNumber(sizeText);
    // The match is exact: "+" with a blank beside it leaves the size positive.
    return polarity == "+" ? -size : size;
}

// The path is worked out before the name is moved from, because file_ is declared ahead of
// section_. Swapping the two members would locate the file with a moved-from name.
CalibrationSettings::CalibrationSettings(std::string name)
    : file_(LocateSettingsFile(name)), section_(std::move(name)) {}

CalibrationSettings::CalibrationSettings(std::string file, std::string section)
    : file_(std::move(file)), section_(std::move(section)) {}

std::string CalibrationSettings::Get(const std::string& key,
                                     const std::string& defaultValue) const {
    Failure failure;
    const std::optional<std::string> text = ReadFile(file_, &failure);
    if (!text && !failure.Missing()) RaiseFailure(failure);
    return ini::GetString(text.value_or(std::string()), section_, key, defaultValue);
}

double CalibrationSettings::GetNumber(const std::string& key,
                                      const std::string& defaultValue) const {
    return ReadNumber(Get(key, defaultValue));
}

void CalibrationSettings::Set(const std::string& key, const std::string& value) const {
    SetAll({{key, value}});
}

void CalibrationSettings::SetAll(const Entries& entries) const {
    if (auto failure = WritePProStrings(section_, entries, file_)) RaiseFailure(*failure);
}

}  // namespace tp
