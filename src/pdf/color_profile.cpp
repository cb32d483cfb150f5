#include <fstream>
#include <sstream>

#include "core/environment.h"
#include "pdf/color_profile_p.h"

namespace tp::pdf {

namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kMaxProfile = 4 * 1024 * 1024;

std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Why `bytes` are not an ICC profile of RGB colours; empty when they are one.
std::string NotAnRgbProfile(const std::string& bytes) {
    if (bytes.size() < kHeader || bytes.compare(36, 4, "acsp") != 0)
        return "is not an ICC colour profile";
    if (BigEndian(bytes, 0) != bytes.size()) return "is cut short or has bytes after its end";
    if (bytes.compare(16, 4, "RGB ") != 0) return "is not a profile of RGB colours";
    return {};
}

std::optional<std::string> ReadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string data = bytes.str();
    if (data.size() > kMaxProfile) {
        error = "the colour profile " + path + " is larger than a profile is";
        return std::nullopt;
    }
    if (const std::string wrong = NotAnRgbProfile(data); !wrong.empty()) {
        error = "the colour profile " + path + " " + wrong;
        return std::nullopt;
    }
    return data;
}

}  // namespace

std::vector<std::string> SrgbProfileCandidates() {
    std::string dirs = GetEnv("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::vector<std::string> candidates;
    for (const char* name : {"/color/icc/sRGB.icc", "/color/icc/colord/sRGB.icc"}) {
        std::size_t at = 0;
        while (at <= dirs.size()) {
            const std::size_t end = std::min(dirs.find(':', at), dirs.size());
            if (end > at) candidates.push_back(dirs.substr(at, end - at) + name);
            at = end + 1;
        }
    }
    return candidates;
}

std::optional<std::string> ReadSrgbProfile(const std::string& path, std::string& error) {
    if (!path.empty()) {
        std::optional<std::string> profile = ReadFile(path, error);
        if (!profile && error.empty()) error = "cannot read the colour profile " + path;
        return profile;
    }
    for (const std::string& candidate : SrgbProfileCandidates()) {
        if (std::optional<std::string> profile = ReadFile(candidate, error)) return profile;
        if (!error.empty()) return std::nullopt;
    }
    error =
        "no sRGB colour profile for the archival PDF's output intent (install icc-profiles-free "
        "or colord-data: sRGB.icc under color/icc in " +
        (GetEnv("XDG_DATA_DIRS").empty() ? std::string("/usr/local/share or /usr/share")
                                         : "XDG_DATA_DIRS") +
        ")";
    return std::nullopt;
}

}  // namespace tp::pdf
