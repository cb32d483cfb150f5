#include <filesystem>

#include "core/text.h"
#include "system/files.h"
#include "system/samples_p.h"

namespace tp {

namespace fs = std::filesystem;

std::string InstalledSamplesDir() {
    for (const std::string& dir : ResourcePath()) {
        const std::string samples = JoinPath(dir, "samples");
        if (IsDir(samples)) return samples;
    }
    return {};
}

std::string SampleFile(const std::string& name) {
    if (name.empty() || FileExists(name)) return name;
    // Only plain names: a path says where the file is, and a sample is never elsewhere.
    if (name.find('/') != std::string::npos) return name;
    const std::string dir = InstalledSamplesDir();
    if (dir.empty()) return name;
    const std::string exact = JoinPath(dir, name);
    if (FileExists(exact)) return exact;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string found = entry.path().filename().string();
        if (Upper(found) == Upper(name) && FileExists(entry.path().string()))
            return entry.path().string();
    }
    return name;
}

}  // namespace tp
