#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <charconv>
#include <string_view>

#include "core/environment.h"
#include "fonts/font_match_cache_p.h"
#include "system/files.h"

namespace tp::fonts {

namespace {

constexpr std::string_view kHeader = "tagprint font matches 1";

// A field the file can hold as it is: no tab, no line end.
bool Plain(std::string_view s) {
    return s.find_first_of("\t\n\r") == std::string_view::npos;
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::optional<int> Number(std::string_view s) {
    int n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace

std::string PathStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "-";
    const char kind = S_ISDIR(st.st_mode) ? 'd' : S_ISREG(st.st_mode) ? 'f' : 'o';
    return std::string(1, kind) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_ino);
}

std::string FontMatchCache::DefaultPath() {
    std::string dir = GetEnv("XDG_CACHE_HOME");
    if (dir.empty() || dir.front() != '/') {
        const std::string home = GetEnv("HOME");
        if (home.empty() || home.front() != '/') return std::string();
        dir = home + "/.cache";
    }
    return dir + "/tagprint/font-matches";
}

std::string FontMatchCache::CurrentEnvironment() {
    std::string environment = "fontconfig " + std::to_string(FcGetVersion());
    for (const char* name :
         {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL",
          "LC_CTYPE", "LANG", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
        environment += ' ';
        environment += name;
        environment += '=';
        environment += GetEnv(name);
    }
    return environment;
}

FontMatchCache FontMatchCache::Read(const std::string& path, const std::string& environment) {
    FontMatchCache fresh;
    fresh.environment_ = environment;
    if (path.empty() || !Plain(environment)) return fresh;
    const std::optional<std::string> text = ReadFile(path);
    if (!text) return fresh;
    FontMatchCache read;
    read.environment_ = environment;
    std::string_view rest = *text;
    bool header = false;
    bool sameEnvironment = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) return fresh;  // cut short: not a whole file
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (!header) {
            if (line != kHeader) return fresh;
            header = true;
            continue;
        }
        const std::vector<std::string_view> f = Fields(line);
        if (f[0] == "E" && f.size() == 2) {
            if (f[1] != environment) return fresh;
            sameEnvironment = true;
        } else if (f[0] == "S" && f.size() == 3) {
            std::string stamped(f[1]);
            if (PathStamp(stamped) != f[2]) return fresh;
            read.stamps_.emplace(std::move(stamped), std::string(f[2]));
        } else if (f[0] == "M" && f.size() == 6) {
            const auto weight = Number(f[2]);
            const auto index = Number(f[4]);
            if (!weight || !index || (f[3] != "0" && f[3] != "1")) return fresh;
            read.matches_[MatchKey(std::string(f[1]), *weight, f[3] == "1")] =
                CachedMatch{std::string(f[5]), *index};
        } else {
            return fresh;
        }
    }
    return header && sameEnvironment ? read : fresh;
}

const CachedMatch* FontMatchCache::Find(const MatchKey& key) const {
    const auto it = matches_.find(key);
    return it == matches_.end() ? nullptr : &it->second;
}

void FontMatchCache::Add(const MatchKey& key, const CachedMatch& match,
                         const std::vector<std::string>& paths) {
    if (!Plain(std::get<0>(key)) || !Plain(match.file)) return;
    for (const std::string& path : paths) {
        if (!Plain(path)) return;
    }
    for (const std::string& path : paths) stamps_.emplace(path, PathStamp(path));
    matches_[key] = match;
}

bool FontMatchCache::Write(const std::string& path) const {
    if (path.empty() || !Plain(environment_) || matches_.empty()) return false;
    std::string text(kHeader);
    text += "\nE\t" + environment_ + "\n";
    for (const auto& [stamped, stamp] : stamps_) text += "S\t" + stamped + "\t" + stamp + "\n";
    for (const auto& [key, match] : matches_) {
        text += "M\t" + std::get<0>(key) + "\t" + std::to_string(std::get<1>(key)) + "\t" +
                (std::get<2>(key) ? "1" : "0") + "\t" + std::to_string(match.index) + "\t" +
                match.file + "\n";
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDir(path.substr(0, slash))) return false;
    return WriteFileAtomic(path, text);
}

}  // namespace tp::fonts
