#include "platform/files.h"

#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace tp {

namespace {

namespace fs = std::filesystem;

std::string HomeDir() {
    std::string home = GetEnv("HOME");
    if (!home.empty()) return home;
    // Reached when HOME is unset or empty. The record belongs to the C library, so the path is
    // copied into the result at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

// The result can be opened as a directory in each case: "a/b" gives "a", "/x" gives "/" and "x"
// gives ".".
std::string DirName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A path ending in a slash gives an empty name.
std::string BaseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leaves errno as the failed write set it, which WriteUnnamed passes on to its caller.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the data; the rest goes out in the next round.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Opens a fresh file beside `target` that nobody else can have opened: O_EXCL refuses a name
// that exists, so a stale or planted file is never written through.
int OpenTempBeside(const std::string& target, mode_t mode, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string dir = DirName(target);
    const std::string base = BaseName(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = JoinPath(dir, "." + base + ".tmp" + std::to_string(getpid()) + "-" +
                                     std::to_string(counter.fetch_add(1)));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// A rename changes the directory, so the directory needs its own sync to make the new entry last
// through a power failure. Errors are ignored because the new content is already in place.
void SyncDir(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// --- code pages -------------------------------------------------------------------------------

using ByteTable = std::array<char, 256>;

// One character of `from` to one byte of `to`, through iconv; '?' when it has no single-byte
// form there. Transliteration gives box-drawing lines their nearest ANSI look ("-", "|", "+").
ByteTable BuildByteTable(const std::string& from, const char* to) {
    ByteTable table;
    iconv_t cd = iconv_open(to, from.c_str());
    for (int b = 0; b < 256; ++b) {
        // The starting value, which stands if iconv is not available or gives no single byte:
        // ASCII maps to itself, the rest to "?".
        table[b] = b < 0x80 ? static_cast<char>(b) : '?';
        if (cd == reinterpret_cast<iconv_t>(-1)) continue;
        char in = static_cast<char>(b);
        char out[8];
        char* inPtr = &in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = sizeof out - outLeft;
        // Transliteration may give several characters for one; those don't fit the byte-for-byte
        // table and stay as they were.
        if (rc != static_cast<std::size_t>(-1) && inLeft == 0 && produced == 1) table[b] = out[0];
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return table;
}

const ByteTable& OemTable() {
    static std::mutex mutex;
    static std::unordered_map<std::string, ByteTable> tables;
    // Read on each call, so a changed setting picks another table while the earlier ones stay in
    // the map.
    std::string cp = GetEnv("TAGPRINT_OEM_CP");
    if (cp.empty()) cp = "CP437";
    std::lock_guard lock(mutex);
    auto it = tables.find(cp);
    if (it == tables.end()) {
        iconv_t probe = iconv_open("CP1252", cp.c_str());
        const bool known = probe != reinterpret_cast<iconv_t>(-1);
        if (known) iconv_close(probe);
        // An unknown code page gets the CP437 table under its own name, so the probe is not
        // repeated. References to map elements survive later insertions, which lets the result be
        // used after the lock is released.
        it = tables.emplace(cp, BuildByteTable(known ? cp : "CP437", "CP1252//TRANSLIT")).first;
    }
    return it->second;
}

// CP1252 byte to Unicode code point. The five bytes CP1252 leaves undefined map to the C1
// controls of the same number, as Windows does, so that every byte survives a round trip (the
// soft line break 141 among them).
const std::array<char32_t, 256>& AnsiCodePoints() {
    static const std::array<char32_t, 256> table = [] {
        std::array<char32_t, 256> t{};
        iconv_t cd = iconv_open("UTF-32LE", "CP1252");
        for (int b = 0; b < 256; ++b) {
            t[b] = static_cast<char32_t>(b);
            if (b < 0x80 || cd == reinterpret_cast<iconv_t>(-1)) continue;
            char in = static_cast<char>(b);
            unsigned char out[4];
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            std::size_t inLeft = 1;
            std::size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                outLeft == 0) {
                t[b] = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
            }
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        return t;
    }();
    return table;
}

const std::unordered_map<char32_t, char>& AnsiBytes() {
    static const std::unordered_map<char32_t, char> map = [] {
        std::unordered_map<char32_t, char> m;
        const auto& points = AnsiCodePoints();
        // Takes in the undefined bytes too, so byte 141 reads as U+008D and U+008D is written as
        // 141 again. SingleByteCodePage::Encode leaves such bytes out of its reverse table.
        for (int b = 0; b < 256; ++b) m.emplace(points[b], static_cast<char>(b));
        return m;
    }();
    return map;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as one U+FFFD and is skipped alone.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence is cut off by the end of the text; checking here keeps the loop below inside
    // the view.
    if (i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. C0 AF would give 0x2F,
    // below the 0x80 for two bytes, and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

}  // namespace

std::string GetEnv(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, which a string can't be made from; callers
    // therefore see unset and empty as the same.
    return value ? value : "";
}

std::string GetWinDir() {
    std::string dir = GetEnv("TAGPRINT_SYSDIR");
    if (dir.empty()) {
        const std::string xdg = GetEnv("XDG_CONFIG_HOME");
        dir = JoinPath(xdg.empty() ? JoinPath(HomeDir(), ".config") : xdg, "tagprint");
    }
    // Drops a closing slash but keeps the root directory as "/".
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Creates the directory on demand. The path is returned even if that fails, and the error then
    // shows up when the directory is used.
    MakeDir(dir);
    return dir;
}

std::string TempDir() {
    std::string dir;
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        dir = GetEnv(name);
        // The first variable that isn't empty decides. If it names no directory, the others are
        // not tried and GetWinDir takes over.
        if (!dir.empty()) break;
    }
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    if (dir.empty() || !IsDir(dir)) return GetWinDir();
    return dir;
}

// Only works out the path; the directory is neither created nor checked.
std::string TransferDir() {
    const std::string dir = GetEnv("TAGPRINT_TRANSFER");
    return dir.empty() ? JoinPath(HomeDir(), "transfer") : dir;
}

std::string CurDir() {
    std::error_code ec;
    const fs::path path = fs::current_path(ec);
    // Empty when the directory can't be determined, for instance because it has been deleted.
    return ec ? std::string() : path.string();
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts; directories, devices and pipes
    // don't.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> ReadFile(const std::string& path) {
    auto file = InputFile::Open(path);
    if (!file) return std::nullopt;
    std::string content;
    content.reserve(file->Size());
    char buffer[65536];
    while (const std::size_t n = file->Read(buffer, sizeof buffer)) content.append(buffer, n);
    return content;
}

std::optional<InputFile> InputFile::Open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    return InputFile(fd, static_cast<std::size_t>(st.st_size));
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t InputFile::Read(char* into, std::size_t count) {
    if (fd_ < 0 || count == 0) return 0;
    ssize_t n;
    do {
        n = ::read(fd_, into, count);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Allows a second pass over the same open file; an earlier read error stays recorded.
bool InputFile::Rewind() {
    return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool WriteFileAtomic(const std::string& path, std::string_view content) {
    if (path.empty() || IsDir(path)) return false;
    // A link stays a link: the file it points to is the one replaced.
    std::string target = path;
    if (char resolved[PATH_MAX]; ::realpath(path.c_str(), resolved) != nullptr) target = resolved;

    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    const mode_t mode = existed ? (old.st_mode & 07777) : 0666;

    std::string tempPath;
    const int fd = OpenTempBeside(target, mode, tempPath);
    if (fd < 0) return false;
    // The umask narrowed the creation mode; the replacement keeps the old file's permissions.
    bool ok = !existed || ::fchmod(fd, mode) == 0;
    ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncDir(DirName(target));
    return true;
}

bool DeleteFile(const std::string& path) {
    // Directories and missing files are refused. For a link to a regular file the check follows
    // the link, but unlink removes the link itself.
    if (!FileExists(path)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool MakeDir(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    // create_directories reports false for a directory that was already there, so the outcome is
    // read from the file system instead.
    return IsDir(path);
}

// An empty part adds no slash. An absolute name gets no special treatment: "/a" and "/b" give
// "/a//b".
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (name.empty()) return dir;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::vector<std::string> ResourcePath() {
    std::vector<std::string> dirs;
    const std::string env = GetEnv("TAGPRINT_RESOURCES");
    // Several directories may be given, separated as in PATH.
    std::size_t start = 0;
    while (start <= env.size() && !env.empty()) {
        const auto colon = env.find(':', start);
        const std::string part = env.substr(start, colon - start);
        if (!part.empty()) dirs.push_back(part);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string programDir = exe.parent_path().string();
        dirs.push_back(programDir);
        dirs.push_back(JoinPath(programDir, "../share/tagprint"));
    }
#ifdef TAGPRINT_BUILD_RESOURCES
    // Programs run from the build tree find the bundles built beside them.
    dirs.push_back(TAGPRINT_BUILD_RESOURCES);
#endif
    return dirs;
}

// Works byte for byte, so length and positions stay the same.
std::string OemToAnsi(std::string_view oem) {
    const ByteTable& table = OemTable();
    std::string ansi(oem.size(), '\0');
    for (std::size_t i = 0; i < oem.size(); ++i)
        ansi[i] = table[static_cast<unsigned char>(oem[i])];
    return ansi;
}

std::string AnsiToUtf8(std::string_view ansi) {
    const auto& points = AnsiCodePoints();
    std::string utf8;
    utf8.reserve(ansi.size() + ansi.size() / 8);
    for (const char c : ansi) AppendUtf8(utf8, points[static_cast<unsigned char>(c)]);
    return utf8;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    const auto& bytes = AnsiBytes();
    std::string ansi;
    ansi.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        if (cp < 0x80) {
            ansi += static_cast<char>(cp);
            continue;
        }
        const auto it = bytes.find(cp);
        // A malformed byte arrives as U+FFFD, which CP1252 lacks, and so becomes "?" as well. The
        // euro sign is found and shrinks from three bytes to the single byte 0x80.
        ansi += it == bytes.end() ? '?' : it->second;
    }
    return ansi;
}

}  // namespace tp
