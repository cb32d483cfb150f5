#include "calibration/settings_file.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/profile.h"
#include "platform/numtext.h"

namespace tp {

namespace {

// The copy a batch of keys is written into, beside the file so that renaming it over the file
// replaces the file in one step.
std::string BatchCopyPath(const std::string& file) {
    return file + ".batch-" + std::to_string(::getpid());
}

std::string& SettingsDirectory() {
    static std::string dir;
    return dir;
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
    if (!SettingsDirectory().empty()) return JoinPath(SettingsDirectory(), name + ".ini");
    std::string systemFile = SystemSettingsFile(name);
    return FileExists(systemFile) ? systemFile : CurrentDirSettingsFile(name);
}

std::string SettingsNumberText(double value, int width, int decimals, bool trimmed) {
    std::string text = FixedNumber(value, width, decimals);
    if (trimmed) {
        auto first = text.find_first_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first);
    }
    return text;
}

double SettingsNumber(const std::string& text) {
    return ReadNumber(text);
}

double SignedCorrection(const std::string& sizeText, const std::string& polarity) {
    double size = ReadNumber(sizeText);
    return polarity == "+" ? -size : size;
}

CalibrationSettings::CalibrationSettings(std::string name)
    : file_(LocateSettingsFile(name)), section_(std::move(name)) {}

CalibrationSettings::CalibrationSettings(std::string file, std::string section)
    : file_(std::move(file)), section_(std::move(section)) {}

std::string CalibrationSettings::Get(const std::string& key,
                                     const std::string& defaultValue) const {
    return GetPvProfString(section_, key, defaultValue, file_);
}

double CalibrationSettings::GetNumber(const std::string& key,
                                      const std::string& defaultValue) const {
    return ReadNumber(Get(key, defaultValue));
}

bool CalibrationSettings::Set(const std::string& key, const std::string& value) const {
    return WritePProString(section_, key, value, file_);
}

bool CalibrationSettings::SetAll(const Entries& entries) const {
    const std::string copy = BatchCopyPath(file_);
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    if (FileExists(file_)) {
        auto content = ReadFile(file_);
        if (!content || !WriteFileAtomic(copy, *content)) {
            std::filesystem::remove(copy, ec);
            return false;
        }
    }
    for (const auto& [key, value] : entries) {
        if (!WritePProString(section_, key, value, copy)) {
            std::filesystem::remove(copy, ec);
            return false;
        }
    }
    std::filesystem::rename(copy, file_, ec);
    if (ec) {
        std::filesystem::remove(copy, ec);
        return false;
    }
    return true;
}

}  // namespace tp
