#include "platform/files.h"
#include "platform/ini_text.h"
#include "platform/profile.h"

// Private profiles: named INI files. Kept apart from the system profile, whose printer entries
// come from the printer list, so that programs reading only their own settings do not need it.
namespace tp {

namespace {

// A bare file name means a file in the system directory, as profile names always have.
std::string ProfilePath(const std::string& file) {
    if (file.find('/') != std::string::npos) return file;
    return JoinPath(GetWinDir(), file);
}

}  // namespace

std::string GetPvProfString(const std::string& section, const std::string& key,
                            const std::string& defaultValue, const std::string& file) {
    const auto text = file.empty() ? std::nullopt : ReadFile(ProfilePath(file));
    return ini::GetString(text ? *text : std::string_view(), section, key, defaultValue);
}

bool WritePProString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& file) {
    if (file.empty() || !ini::WritableSection(section) || !ini::WritableKey(key)) return false;
    const std::string path = ProfilePath(file);
    const auto old = ReadFile(path);
    if (!old && FileExists(path)) return false;  // there but unreadable: never write over it
    const std::string text = old ? *old : std::string();
    const std::string changed = ini::SetString(text, section, key, value);
    if (old && changed == *old) return true;
    return WriteFileAtomic(path, changed);
}

}  // namespace tp
