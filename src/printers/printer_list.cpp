#include "printers/printer_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string_view>

#include "core/failure.h"
#include "core/geometry.h"
#include "core/numtext.h"
#include "core/text.h"
#include "printers/cups_library_p.h"
#include "session/session_p.h"
#include "system/files.h"

namespace tp {

namespace {

using Clock = std::chrono::steady_clock;

// Listing printers is asked for on every print job, every profile read of "Devices" and every
// printer-ready test; asking the spooler each time would make those slow. The spooler's answer
// is kept this long.
constexpr auto kSpoolerCacheLifetime = std::chrono::seconds(2);

// The built-in printer's margins: one sixth of an inch on every side.
constexpr double kBuiltInMarginMm = kMmPerInch / 6.0;
// What printers.ini lines and the spooler's lists are trimmed of.
constexpr std::string_view kIniBlanks = " \t\r\n";

std::string WithoutCommas(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    return s;
}

// ---- printers.ini ----

struct IniValue {
    std::string text;
    TextPosition at;  // where it begins in the file, for messages
};

struct IniSection {
    std::string name;
    std::map<std::string, IniValue> values;  // lower-case key -> value
};

// printers.ini is read here rather than key by key through the profile reader: the printer list
// needs the section names, and values carry trailing "; comments" that are not part of them.
std::vector<IniSection> ParseIni(const std::string& text) {
    std::vector<IniSection> sections;
    std::size_t pos = 0;
    long number = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view raw = std::string_view(text).substr(pos, end - pos);
        std::string line = Trim(raw, kIniBlanks);
        pos = end + 1;
        ++number;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            if (close == std::string::npos) continue;
            sections.push_back({Trim(std::string_view(line).substr(1, close - 1), kIniBlanks), {}});
            continue;
        }
        if (sections.empty()) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Lower(Trim(std::string_view(line).substr(0, eq), kIniBlanks));
        std::string value = line.substr(eq + 1);
        if (const auto semi = value.find(';'); semi != std::string::npos) value.erase(semi);
        const std::size_t valueAt = raw.find_first_not_of(kIniBlanks) + eq + 1 +
                                    std::min(value.find_first_not_of(kIniBlanks), value.size());
        value = Trim(value, kIniBlanks);
        const TextPosition at{number, static_cast<long>(CharCount(raw.substr(0, valueAt))) + 1};
        if (!key.empty())
            sections.back().values.emplace(std::move(key), IniValue{std::move(value), at});
    }
    return sections;
}

// The figures a virtual printer may have. A page beyond them would make pixel figures that no
// device coordinate can hold (a metre of paper at 9600 pixels per inch is 378,000 pixels).
struct FigureRange {
    double min;
    double max;
};
constexpr FigureRange kResolutionRange{50, 9600};
constexpr FigureRange kPaperRange{1, 5000};
constexpr FigureRange kMarginRange{0, 5000};

// A figure of a printer's section, read as its key's range allows. A figure that is not a number
// or out of range is said on stderr, naming the file, printer and key, and the fallback stands:
// a typing error must neither make an unusable page nor pass unnoticed.
double Figure(const IniSection& s, const char* key, FigureRange range, double fallback) {
    const auto it = s.values.find(Lower(key));
    if (it == s.values.end()) return fallback;
    const IniValue& value = it->second;
    const InputNumber n = ReadInputNumber(value.text, range.min, range.max);
    if (n.ok()) return n.value;
    if (n.status != NumberStatus::Empty) {
        const Failure refused =
            Failure::Parse(VirtualPrintersFile(), value.at.line, value.at.column,
                           "[" + s.name + "] " + key + "=" + value.text + " " +
                               InputNumberProblem(n, range.min, range.max) + "; " +
                               MessageNumber(fallback) + " is used");
        std::cerr << "tagprint: " << EscapeControls(refused.Text()) << "\n";
    }
    return fallback;
}

// The PDF standards a section's PdfStandard key names; a word no standard is said on stderr, as a
// wrong figure is, and then none is used.
pdf::PdfStandards Standards(const IniSection& s) {
    const auto it = s.values.find("pdfstandard");
    if (it == s.values.end()) return {};
    const IniValue& value = it->second;
    std::string wrong;
    if (const std::optional<pdf::PdfStandards> standards =
            pdf::ParsePdfStandards(value.text, &wrong)) {
        return *standards;
    }
    const Failure refused = Failure::Parse(
        VirtualPrintersFile(), value.at.line, value.at.column,
        "[" + s.name + "] PdfStandard=" + value.text + ": " + wrong +
            " is no standard tagprint writes (A-2b, UA-1 or both: A-2b,UA-1); none is used");
    std::cerr << "tagprint: " << EscapeControls(refused.Text()) << "\n";
    return {};
}

PrinterEntry VirtualFromSection(const IniSection& s) {
    PrinterEntry e;
    e.name = s.name;
    e.driver = "PDF";
    e.port = WithoutCommas("virtual:" + s.name);
    e.kind = PrinterKind::Virtual;
    VirtualPrinter& p = e.page;
    PageGeometry& g = p.geometry;
    g.dpiX = g.dpiY = Figure(s, "Resolution", kResolutionRange, g.dpiX);
    g.paperWidthMm = Figure(s, "PaperWidth", kPaperRange, g.paperWidthMm);
    g.paperHeightMm = Figure(s, "PaperHeight", kPaperRange, g.paperHeightMm);
    g.marginLeftMm = Figure(s, "MarginLeft", kMarginRange, 0);
    g.marginTopMm = Figure(s, "MarginTop", kMarginRange, 0);
    g.marginRightMm = Figure(s, "MarginRight", kMarginRange, 0);
    g.marginBottomMm = Figure(s, "MarginBottom", kMarginRange, 0);
    // Margins that leave no printable area would give a page of zero or negative size, on which
    // every later division by the page's width or height goes wrong: such margins are dropped.
    if (g.marginLeftMm + g.marginRightMm >= g.paperWidthMm) {
        g.marginLeftMm = g.marginRightMm = 0;
    }
    if (g.marginTopMm + g.marginBottomMm >= g.paperHeightMm) {
        g.marginTopMm = g.marginBottomMm = 0;
    }
    const auto out = s.values.find("output");
    p.output = (out != s.values.end() && !out->second.text.empty()) ? out->second.text : "%n.pdf";
    const auto ready = s.values.find("ready");
    p.ready = ready == s.values.end() || ReadNumber(ready->second.text) != 0;
    p.standards = Standards(s);
    return e;
}

struct IniPrinters {
    std::vector<PrinterEntry> printers;
    bool builtIn = true;
    pdf::PdfStandards builtInStandards;
};

IniPrinters ReadIniPrinters(const std::string& text) {
    IniPrinters result;
    for (const IniSection& s : ParseIni(text)) {
        if (Lower(s.name) == "options") {
            const auto it = s.values.find("builtin");
            if (it != s.values.end()) result.builtIn = ReadNumber(it->second.text) != 0;
            result.builtInStandards = Standards(s);
            continue;
        }
        if (s.name.empty()) continue;
        result.printers.push_back(VirtualFromSection(s));
    }
    return result;
}

// The locale's paper: letter in the territories that use it, A4 elsewhere.
bool LocaleUsesLetter() {
    std::string locale;
    for (const char* var : {"LC_ALL", "LC_PAPER", "LANG"}) {
        locale = GetEnv(var);
        if (!locale.empty()) break;
    }
    const auto underscore = locale.find('_');
    if (underscore == std::string::npos) return false;
    std::string territory = locale.substr(underscore + 1, 2);
    return territory == "US" || territory == "CA";
}

PrinterEntry BuiltInPrinter() {
    PrinterEntry e;
    e.name = kBuiltInPrinter;
    e.driver = "PDF";
    e.port = "PDF:";
    e.kind = PrinterKind::BuiltIn;
    VirtualPrinter& p = e.page;
    PageGeometry& g = p.geometry;
    g.dpiX = g.dpiY = 600;
    if (LocaleUsesLetter()) {
        g.paperWidthMm = 215.9;
        g.paperHeightMm = 279.4;
    } else {
        g.paperWidthMm = 210;
        g.paperHeightMm = 297;
    }
    g.marginLeftMm = g.marginTopMm = g.marginRightMm = g.marginBottomMm = kBuiltInMarginMm;
    p.output = "%n.pdf";
    p.ready = true;
    return e;
}

// ---- the spooler ----

struct SpoolerList {
    std::vector<PrinterEntry> printers;
    std::string defaultName;
};

}  // namespace

// The printer list's part of the session: what the spooler and printers.ini said last.
struct PrinterListCache {
    // The server CUPS was last told to look for; none at first, so that the first request
    // tells it.
    std::optional<std::string> cupsServer;
    std::optional<SpoolerList> spooler;
    Clock::time_point spoolerTakenAt;
    std::string spoolerTakenFor;  // CUPS_SERVER when the list was taken
    std::optional<IniPrinters> ini;
    std::string iniPath;
    std::string iniText;
    std::string iniUnreadable;  // why the file could not be read, as last said on stderr
};

namespace {

PrinterListCache& Cache() {
    return FirstUse(TheSession().printerList);
}

// The CUPS library reads CUPS_SERVER once and keeps its connection; when the variable changes
// (a test's private spooler, a user switching servers) it must be told to look again.
void FollowCupsServer(const CupsLibrary& cups) {
    std::string server = GetEnv("CUPS_SERVER");
    std::optional<std::string>& told = Cache().cupsServer;
    if (server != told) {
        cups.setServer(nullptr);
        told = std::move(server);
    }
}

SpoolerList QuerySpooler() {
    SpoolerList list;
    const CupsLibrary* cups = Cups();
    if (!cups) return list;  // no spooler on this machine
    FollowCupsServer(*cups);
    cups_dest_t* dests = nullptr;
    const int count = cups->getDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance != nullptr || d.name == nullptr) continue;
        PrinterEntry e;
        e.name = d.name;
        e.driver = "CUPS";
        const char* uri = cups->getOption("device-uri", d.num_options, d.options);
        e.port = WithoutCommas(uri != nullptr && *uri != '\0' ? std::string(uri)
                                                              : std::string("cups:") + d.name);
        e.kind = PrinterKind::Spooler;
        list.printers.push_back(std::move(e));
    }
    if (const cups_dest_t* def = cups->getDest(nullptr, nullptr, count, dests)) {
        if (def->name != nullptr) list.defaultName = def->name;
    }
    cups->freeDests(count, dests);
    return list;
}

const SpoolerList& CachedSpooler() {
    PrinterListCache& cache = Cache();
    const std::string server = GetEnv("CUPS_SERVER");
    const auto now = Clock::now();
    if (!cache.spooler || server != cache.spoolerTakenFor ||
        now - cache.spoolerTakenAt > kSpoolerCacheLifetime) {
        cache.spooler = QuerySpooler();
        cache.spoolerTakenAt = now;
        cache.spoolerTakenFor = server;
    }
    return *cache.spooler;
}

// printers.ini is small; its content, not its time stamp, decides whether the parsed printers
// are still right, so a change within the file system's time-stamp granularity is never missed.
const IniPrinters& CachedIniPrinters() {
    PrinterListCache& cache = Cache();
    const std::string path = VirtualPrintersFile();
    Failure failure;
    const std::optional<std::string> read = ReadFile(path, &failure);
    std::string text = read.value_or(std::string());
    // A file that is there and cannot be read takes its printers with it: said, once a reason.
    const std::string unreadable = read || failure.Missing() ? std::string() : failure.Text();
    if (unreadable != cache.iniUnreadable && !unreadable.empty())
        std::cerr << "tagprint: " << EscapeControls(unreadable)
                  << "; the virtual printers it defines are left out" << std::endl;
    cache.iniUnreadable = unreadable;
    if (!cache.ini || path != cache.iniPath || text != cache.iniText) {
        cache.ini = ReadIniPrinters(text);
        cache.iniPath = path;
        cache.iniText = std::move(text);
    }
    return *cache.ini;
}

// ---- output paths ----

// A document name as one file-name component: no directory separator or NUL can come from it,
// and a name of dots only ("..") is not allowed to name a directory.
std::string SafeFileName(const std::string& documentName) {
    std::string safe = documentName;
    for (char& c : safe) {
        if (c == '/' || c == '\0') c = '_';
    }
    if (safe.empty()) return "_";
    if (safe.find_first_not_of('.') == std::string::npos) {
        std::fill(safe.begin(), safe.end(), '_');
    }
    return safe;
}

std::string Expand(const std::string& pattern, const std::string& name, int job) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char c = pattern[i + 1];
            if (c == 'n') {
                out += name;
                ++i;
                continue;
            }
            if (c == 'j') {
                out += std::to_string(job);
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// Whether anything at all is at the path, a dangling link included: output must never be
// written through a link that points elsewhere.
bool PathTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool HasJobNumber(const std::string& pattern) {
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] == '%') {
            if (pattern[i + 1] == 'j') return true;
            ++i;  // "%%" and "%n" are not the start of "%j"
        }
    }
    return false;
}

}  // namespace

std::optional<Failure> VirtualPrintersUnreadable() {
    Failure failure;
    if (ReadFile(VirtualPrintersFile(), &failure) || failure.Missing()) return std::nullopt;
    return failure;
}

std::string VirtualPrintersFile() {
    const std::string fromEnv = GetEnv("TAGPRINT_PRINTERS");
    if (!fromEnv.empty()) return fromEnv;
    return JoinPath(GetWinDir(), "printers.ini");
}

std::vector<PrinterEntry> VirtualPrintersOf(const std::string& text, bool* builtIn) {
    IniPrinters read = ReadIniPrinters(text);
    if (builtIn) *builtIn = read.builtIn;
    return std::move(read.printers);
}

std::vector<PrinterEntry> EnumPrinters() {
    std::vector<PrinterEntry> list;
    auto add = [&list](const PrinterEntry& e) {
        const bool known = std::any_of(list.begin(), list.end(),
                                       [&e](const PrinterEntry& p) { return p.name == e.name; });
        if (!known) list.push_back(e);
    };
    for (const PrinterEntry& e : CachedSpooler().printers) add(e);
    const IniPrinters& ini = CachedIniPrinters();
    for (const PrinterEntry& e : ini.printers) add(e);
    if (ini.builtIn) {
        PrinterEntry builtIn = BuiltInPrinter();
        builtIn.page.standards = ini.builtInStandards;
        add(builtIn);
    }
    return list;
}

std::optional<PrinterEntry> FindPrinter(const std::string& name) {
    for (PrinterEntry& e : EnumPrinters()) {
        if (e.name == name) return std::move(e);
    }
    return std::nullopt;
}

std::string SpoolerDefaultPrinter() {
    return CachedSpooler().defaultName;
}

bool StateReasonsAllowPrinting(const std::string& reasons) {
    auto endsWith = [](const std::string& s, std::string_view tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    std::size_t pos = 0;
    while (pos <= reasons.size()) {
        std::size_t comma = reasons.find(',', pos);
        if (comma == std::string::npos) comma = reasons.size();
        const std::string reason =
            Trim(std::string_view(reasons).substr(pos, comma - pos), kIniBlanks);
        pos = comma + 1;
        if (reason.empty() || reason == "none") continue;
        if (endsWith(reason, "-report") || endsWith(reason, "-warning")) continue;
        return false;
    }
    return true;
}

SpoolerQueueState SpoolerQueueStateOf(const std::string& name) {
    SpoolerQueueState queue;
    const CupsLibrary* cups = Cups();
    if (name.empty() || !cups) return queue;
    FollowCupsServer(*cups);
    cups_dest_t* dest = cups->getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (dest == nullptr) return queue;
    // IPP printer-state: 3 idle, 4 processing, 5 stopped.
    constexpr int kStopped = 5;
    const char* state = cups->getOption("printer-state", dest->num_options, dest->options);
    const char* reasons =
        cups->getOption("printer-state-reasons", dest->num_options, dest->options);
    const char* accepting =
        cups->getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    queue.exists = true;
    queue.reasons = reasons != nullptr ? reasons : "";
    queue.accepting = accepting == nullptr || std::string_view(accepting) != "false";
    const bool stopped = state != nullptr && std::atoi(state) == kStopped;
    queue.printing = !stopped && StateReasonsAllowPrinting(queue.reasons);
    cups->freeDests(1, dest);
    return queue;
}

bool SpoolerQueueReady(const std::string& name) {
    const SpoolerQueueState queue = SpoolerQueueStateOf(name);
    return queue.exists && queue.accepting;
}

namespace {

std::string AbsoluteOutput(const std::string& path) {
    return (!path.empty() && path[0] == '/') ? path : JoinPath(CurDir(), path);
}

const std::string& PatternOrDefault(const std::string& pattern) {
    static const std::string kDefault = "%n.pdf";
    return pattern.empty() ? kDefault : pattern;
}

void MakeOutputDir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeDir(path.substr(0, slash));
}

}  // namespace

std::string VirtualOutputPath(const std::string& pattern, const std::string& documentName) {
    const std::string name = SafeFileName(documentName);
    const std::string& pat = PatternOrDefault(pattern);
    std::string path = AbsoluteOutput(Expand(pat, name, 1));
    if (HasJobNumber(pat)) {
        // Bounded so that a directory flooded with outputs cannot stall a print job for ever.
        for (int job = 1; job < 1000000 && PathTaken(path); ++job) {
            path = AbsoluteOutput(Expand(pat, name, job + 1));
        }
    }
    MakeOutputDir(path);
    return path;
}

bool OutputNumbersJobs(const std::string& pattern) {
    return HasJobNumber(PatternOrDefault(pattern));
}

std::string VirtualOutputPathOf(const std::string& pattern, const std::string& documentName,
                                int job) {
    const std::string path =
        AbsoluteOutput(Expand(PatternOrDefault(pattern), SafeFileName(documentName), job));
    MakeOutputDir(path);
    return path;
}

}  // namespace tp
