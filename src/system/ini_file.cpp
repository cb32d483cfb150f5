#include <cerrno>

#include "system/files.h"
#include "system/ini_file_p.h"
#include "system/ini_text_p.h"
#include "system/output_file.h"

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
    return !WritePProStrings(section, {{key, value}}, file);
}

std::optional<Failure> WritePProStrings(const std::string& section, const ProfileEntries& entries,
                                        const std::string& file) {
    const std::string path = file.empty() ? file : ProfilePath(file);
    bool writable = !file.empty() && ini::WritableSection(section);
    for (const auto& entry : entries) writable = writable && ini::WritableKey(entry.first);
    if (!writable) return Failure{path, EINVAL, Failure::Step::Write};

    // Read and written under the file's lock: a change made meanwhile by another program is
    // read before this one is added, never written over.
    const SettingsLock lock(path);
    Failure failure;
    const auto old = ReadFile(path, &failure);
    // There but unreadable: never write over it.
    if (!old && !failure.Missing()) return failure;
    std::string text = old.value_or(std::string());
    for (const auto& [key, value] : entries) text = ini::SetString(text, section, key, value);
    if (old && text == *old) return std::nullopt;
    return ReplaceFile(path, text);
}

}  // namespace tp
