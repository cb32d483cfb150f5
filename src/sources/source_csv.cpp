#include "sources/source_csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <utility>

#include "core/encoding.h"
#include "core/failure.h"
#include "core/numtext.h"
#include "core/text.h"
#include "errors/error_record.h"
#include "system/files.h"

namespace tp {

namespace {

constexpr std::size_t kBlock = 1 << 20;     // bytes read from the file at a time
constexpr std::size_t kSample = 64 * 1024;  // bytes the delimiter is told from
constexpr int kSampleRecords = 20;
constexpr std::array<char, 4> kDelimiters = {',', ';', '\t', '|'};

ErrorRecord CsvError(int subCode, std::string description, const std::string& fileName) {
    ErrorRecord e("CSV", subCode, std::move(description), "CsvSource", fileName);
    e.GenCode = ErrorRecord::kOpenError;
    return e;
}

// "line 3, column 7", as the descriptions of malformed records say a place.
std::string PlaceWords(const TextPosition& at) {
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
}

// A malformed record at `at` of the file: the place goes with the record as its cause, and the
// description (`words`) says it in words.
[[noreturn]] void RaiseMalformed(int subCode, const std::string& fileName, TextPosition at,
                                 std::string words) {
    ErrorRecord e = RecordOf(Failure::Parse(fileName, at.line, at.column, std::move(words)), "CSV",
                             subCode, {}, "CsvSource");
    e.GenCode = ErrorRecord::kOpenError;
    throw e;
}

// A record parsed from a view of the file: its fields one after the other in `row`, their starts
// (and the end) in `starts`.
struct Parsed {
    std::size_t length = 0;  // bytes taken, its line end included; 0: more bytes are needed
    bool emptyLine = false;  // a line with nothing on it, which is no record
};

// A record ends with CR LF, LF, or a CR alone (files from older Macintosh programs): a CR LF
// that a part of the file cuts in two is told by `unsure` in ParseRecord.
bool IsRowEnd(std::string_view data, std::size_t i) {
    return data[i] == '\n' || data[i] == '\r';
}

// The bytes of the record end at `i`: 2 for CR LF, else 1.
std::size_t RowEndLength(std::string_view data, std::size_t i) {
    return data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n' ? 2 : 1;
}

// Parses the record that begins `data`. `complete`: the file ends where `data` does. `line`
// counts the file's lines and moves on only past a whole record. Malformed text raises with the
// line and column it is at (fileName for the message); a record begins a line, so a place in it
// is counted from the start of `data` on line `line`.
Parsed ParseRecord(std::string_view data, bool complete, char delimiter, std::string& row,
                   std::vector<std::uint32_t>& starts, long& line, const std::string& fileName) {
    const std::size_t n = data.size();
    // A CR at the end of what is at hand may be the start of a CR LF.
    auto unsure = [&](std::size_t i) {
        return !complete && (i >= n || (data[i] == '\r' && i + 1 >= n));
    };
    long lines = line;
    if (n == 0 || unsure(0)) return {};
    if (IsRowEnd(data, 0)) {
        ++line;
        return {RowEndLength(data, 0), true};
    }
    row.clear();
    starts.clear();
    std::size_t i = 0;
    while (true) {
        starts.push_back(static_cast<std::uint32_t>(row.size()));
        if (!complete && i >= n) return {};
        if (i < n && data[i] == '"') {
            const std::size_t quote = i;
            ++i;
            while (true) {
                // The text up to the next quote, taken whole.
                const std::size_t end = std::min(data.find('"', i), n);
                const std::string_view text = data.substr(i, end - i);
                lines += std::count(text.begin(), text.end(), '\n');
                // A CR not followed by LF ends a line too. Looked for in the field's text only:
                // in the rest of what is at hand, a file without CRs was searched to its end for
                // every quoted field.
                for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
                     cr = text.find('\r', cr + 1))
                    if (i + cr + 1 >= n || data[i + cr + 1] != '\n') ++lines;
                row.append(text);
                i = end;
                if (i >= n) {
                    if (!complete) return {};
                    const TextPosition at = PositionIn(data, quote, line);
                    RaiseMalformed(2, fileName, at,
                                   "Unterminated quoted field: the quote opened on " +
                                       PlaceWords(at) + ", is never closed");
                }
                if (i + 1 >= n && !complete) return {};
                if (i + 1 < n && data[i + 1] == '"') {
                    row += '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (unsure(i)) return {};
            if (i < n && data[i] != delimiter && !IsRowEnd(data, i)) {
                const TextPosition at = PositionIn(data, i, line);
                RaiseMalformed(
                    3, fileName, at,
                    "Unexpected character after the closing quote of a field on " + PlaceWords(at));
            }
        } else {
            const std::size_t from = i;
            while (i < n && data[i] != delimiter && !IsRowEnd(data, i)) ++i;
            if (unsure(i)) return {};
            row.append(data.substr(from, i - from));
        }
        if (i < n && data[i] == delimiter) {
            ++i;  // a delimiter before the row's end is followed by one more, empty, field
            continue;
        }
        break;
    }
    starts.push_back(static_cast<std::uint32_t>(row.size()));
    if (i < n) {
        i += RowEndLength(data, i);
        ++lines;
    }
    line = lines;
    return {i, false};
}

// Where field `k` (from 0) of the record that begins `record` begins.
std::size_t FieldStart(std::string_view record, char delimiter, std::size_t k) {
    bool quoted = false;
    for (std::size_t i = 0; i < record.size() && k > 0; ++i) {
        if (record[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && record[i] == delimiter && --k == 0) {
            return i + 1;
        }
    }
    return k == 0 ? 0 : record.size();
}

std::string_view Trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Whether the text (blanks around it aside) is a plain decimal number: an optional minus, digits
// without a leading zero ("0" itself, "0.5" and "-0.5" are plain; "012", "+5", "1e3", ".5" and
// "1,000" are not), an optional point followed by digits. Codes such as "012" are texts: their
// zero is part of them. The count of decimals goes to `decimals` (-1 without a point).
bool IsPlainNumber(std::string_view text, int& decimals) {
    const std::string_view t = Trimmed(text);
    std::size_t i = t.starts_with('-') ? 1 : 0;
    const std::size_t first = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const std::size_t digits = i - first;
    if (digits == 0 || (digits > 1 && t[first] == '0')) return false;
    decimals = -1;
    if (i < t.size() && t[i] == '.') {
        const std::size_t point = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == point) return false;
        decimals = static_cast<int>(i - point);
    }
    return i == t.size();
}

// A private file for what is read once: made in the directory for temporary files, readable by
// its owner only, and removed from the directory at once, so that nothing is left of it however
// the program ends.
int PrivateFile(const std::string& fileName) {
    std::string path = JoinPath(TempDir(), "tagprint-csv-XXXXXX");
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        throw CsvError(5,
                       std::string("Cannot make a temporary file for the data: ") +
                           std::strerror(errno) + " (" + TempDir() + ")",
                       fileName);
    }
    ::unlink(path.c_str());
    return fd;
}

// A stream that can be read only once (standard input, a pipe) copied into a private file.
int SpoolStream(int from, const std::string& fileName) {
    const int fd = PrivateFile(fileName);
    const std::string what = fileName == "-" ? "standard input" : "the stream " + fileName;
    std::string block(kBlock, '\0');
    for (;;) {
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw CsvError(1, "Cannot read " + what + ": " + why, fileName);
        }
        if (n == 0) break;
        if (!WriteAll(fd, std::string_view(block.data(), static_cast<std::size_t>(n)))) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw CsvError(5, "Cannot keep " + what + " in a temporary file: " + why, fileName);
        }
    }
    return fd;
}

ssize_t ReadSome(int fd, char* into, std::size_t count, off_t at) {
    ssize_t n = 0;
    do {
        n = ::pread(fd, into, count, at);
    } while (n < 0 && errno == EINTR);
    return n;
}

// The delimiter that splits the first records into the same number of fields, the most of them;
// failing that, the one that splits the first record into the most; a comma by default.
char TellDelimiter(std::string_view sample, bool complete, const std::string& fileName) {
    char best = ',';
    std::size_t bestFields = 1;
    bool bestSteady = false;
    for (const char d : kDelimiters) {
        std::string row;
        std::vector<std::uint32_t> starts;
        long line = 1;
        std::size_t first = 0;
        bool steady = true;
        int records = 0;
        try {
            for (std::size_t at = 0; at < sample.size() && records < kSampleRecords;) {
                const Parsed p =
                    ParseRecord(sample.substr(at), complete, d, row, starts, line, fileName);
                if (p.length == 0) break;
                at += p.length;
                if (p.emptyLine) continue;
                const std::size_t fields = starts.size() - 1;
                if (records++ == 0) first = fields;
                steady = steady && fields == first;
            }
        } catch (const ErrorRecord&) {
            continue;  // a split that breaks the quotes is not this file's
        }
        if (first < 2) continue;
        if ((steady && !bestSteady) || (steady == bestSteady && first > bestFields)) {
            best = d;
            bestFields = first;
            bestSteady = steady;
        }
    }
    return best;
}

// An order-keeping form of a number: keys compare as bytes.
void AppendNumberKey(std::string& key, double n) {
    auto bits = std::bit_cast<std::uint64_t>(n);
    bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    for (int shift = 56; shift >= 0; shift -= 8) key += static_cast<char>((bits >> shift) & 0xFF);
}

}  // namespace

// What the first reading learns of each field.
struct TP_HIDDEN CsvSource::Scan {
    bool any = false;
    bool numeric = true;
    int decimals = -1;
};

CsvSource::CsvSource(const std::string& fileName, std::string alias, CsvFormat format)
    : TableSource(!alias.empty()    ? std::move(alias)
                  : fileName == "-" ? std::string("STDIN")
                                    : AliasOf(fileName)),
      cFileName_(fileName) {
    try {
        OpenFile(format);
        std::string head(Bytes(dataStart_, kSample));
        delimiter_ = format.delimiter.value_or(
            TellDelimiter(head, dataStart_ + head.size() >= fileSize_, cFileName_));
        Index();
    } catch (...) {
        Release();
        throw;
    }
}

CsvSource::~CsvSource() {
    CsvSource::Close();
}

void CsvSource::OpenFile(const CsvFormat& format) {
    int fd = -1;
    if (cFileName_ == "-") {
        // Standard input is read once: into a private file that can be read as often as needed.
        fd = SpoolStream(STDIN_FILENO, cFileName_);
    } else {
        fd = ::open(cFileName_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
            // A pipe ("--csv <(command)") is read once, as standard input is.
            const int stream = fd;
            try {
                fd = SpoolStream(stream, cFileName_);
            } catch (...) {
                ::close(stream);
                throw;
            }
            ::close(stream);
        } else if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            throw CsvError(1, "Cannot read the file; check that it exists and may be read",
                           cFileName_);
        }
    }
    fd_ = fd;
    struct stat st {};
    fileSize_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;

    const std::string head(Bytes(0, 4));
    std::string encoding = NormalEncodingName(format.encoding);
    if (const auto mark = FindByteOrderMark(head)) {
        encoding = mark->encoding;
        dataStart_ = mark->length;
    }
    if (!encoding.empty() && !IsKnownEncoding(encoding))
        throw CsvError(6, "Unknown encoding \"" + format.encoding + "\"", cFileName_);
    if (encoding.empty() || encoding == "UTF-8") return;  // UTF-8, or told by the first reading
    const SingleByteCodePage* page = SingleByteCodePage::Named(encoding);
    bool asciiBased = page != nullptr;
    for (int b = 0; asciiBased && b < 0x80; ++b) asciiBased = page->Decode(b) == char32_t(b);
    if (asciiBased) {
        codePage_ = &page->Chars();  // its fields are decoded one by one as they are read
        return;
    }
    // Delimiters and quotes cannot be told in these bytes: the file is read as UTF-8 from a
    // private copy decoded once.
    auto decoder = TextDecoder::For(encoding);
    const int copy = PrivateFile(cFileName_);
    std::string text;
    for (std::uint64_t at = dataStart_; at < fileSize_;) {
        const std::string_view raw = Bytes(at, kBlock);
        if (raw.empty()) break;
        text.clear();
        decoder->Decode(raw, text);
        at += raw.size();
        if (at >= fileSize_) decoder->Finish(text);
        if (!WriteAll(copy, text)) {
            const std::string why = std::strerror(errno);
            ::close(copy);
            throw CsvError(5, "Cannot keep the decoded file in a temporary file: " + why,
                           cFileName_);
        }
    }
    ::close(fd_);
    fd_ = copy;
    dataStart_ = 0;
    fileSize_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    buffer_.clear();
}

std::string_view CsvSource::Bytes(std::uint64_t at, std::size_t count) {
    const std::uint64_t end = std::min(fileSize_, at + count);
    if (at >= bufferAt_ && end <= bufferAt_ + buffer_.size())
        return std::string_view(buffer_).substr(at - bufferAt_, end - at);
    // Never more than the file holds: a small file costs its own size, not a block.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::size_t>(count, kBlock), fileSize_ > at ? fileSize_ - at : 0));
    buffer_.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n =
            ReadSome(fd_, buffer_.data() + got, want - got, static_cast<off_t>(at + got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    buffer_.resize(got);
    bufferAt_ = at;
    return std::string_view(buffer_).substr(0, std::min<std::size_t>(got, end - at));
}

std::uint64_t CsvSource::ReadRecord(std::uint64_t at) {
    long line = 0;
    for (std::size_t want = 64 * 1024;; want *= 2) {
        const std::string_view data = Bytes(at, want);
        const bool complete = at + data.size() >= fileSize_;
        const Parsed p =
            ParseRecord(data, complete, delimiter_, row_, rowStarts_, line, cFileName_);
        if (p.length != 0 || complete) return at + p.length;
    }
}

void CsvSource::Index() {
    std::vector<std::string> names;
    std::vector<Scan> scans;
    bool utf8 = true;
    long line = 1;
    std::size_t width = 0;
    bool header = true;
    for (std::uint64_t at = dataStart_; at < fileSize_;) {
        const long recordLine = line;
        Parsed p;
        for (std::size_t want = 64 * 1024;; want *= 2) {
            const std::string_view data = Bytes(at, want);
            const bool complete = at + data.size() >= fileSize_;
            p = ParseRecord(data, complete, delimiter_, row_, rowStarts_, line, cFileName_);
            if (p.length != 0 || complete) break;
        }
        if (p.length == 0) break;
        const std::uint64_t start = at;
        at += p.length;
        if (p.emptyLine) continue;
        utf8 = utf8 && (codePage_ != nullptr || IsValidUtf8(row_));
        const std::size_t fields = rowStarts_.size() - 1;
        auto field = [this](std::size_t k) {
            return std::string_view(row_).substr(rowStarts_[k], rowStarts_[k + 1] - rowStarts_[k]);
        };
        if (header) {
            for (std::size_t k = 0; k < fields; ++k) names.emplace_back(Trimmed(field(k)));
            width = fields;
            scans.assign(width, Scan{});
            header = false;
            continue;
        }
        for (std::size_t k = width; k < fields; ++k) {
            if (!field(k).empty()) {
                const std::string_view record = Bytes(start, p.length);
                const TextPosition at =
                    PositionIn(record, FieldStart(record, delimiter_, k), recordLine);
                RaiseMalformed(4, cFileName_, at,
                               "Line " + std::to_string(recordLine) + " has " +
                                   std::to_string(fields) + " fields, the header names " +
                                   std::to_string(width) + ": the value at " + PlaceWords(at) +
                                   " has no field to hold it");
            }
        }
        for (std::size_t k = 0; k < width && k < fields; ++k) {
            Scan& s = scans[k];
            if (!s.numeric || Trimmed(field(k)).empty()) continue;
            int d = -1;
            s.numeric = IsPlainNumber(field(k), d);
            s.decimals = std::max(s.decimals, d);
            s.any = true;
        }
        starts_.push_back(start);
    }
    starts_.shrink_to_fit();
    // A file that is not UTF-8 throughout is ANSI.
    if (!utf8) codePage_ = &SingleByteCodePage::Named("CP1252")->Chars();
    std::vector<FieldType> types;
    for (std::size_t k = 0; k < width; ++k) {
        names[k] = Decoded(names[k]);
        const bool numeric = scans[k].any && scans[k].numeric;
        types.push_back(numeric ? FieldType::Number : FieldType::Text);
        decimals_.push_back(scans[k].decimals);
    }
    SetFields(std::move(names), std::move(types));
}

std::string CsvSource::Decoded(std::string_view raw) const {
    if (codePage_ == nullptr) return std::string(raw);
    std::string out;
    out.reserve(raw.size());
    for (const char b : raw) AppendUtf8(out, (*codePage_)[static_cast<unsigned char>(b)]);
    return out;
}

void CsvSource::Load(std::size_t index) {
    ReadRecord(starts_[index]);
}

Value CsvSource::RecordField(std::size_t k) {
    if (k + 1 >= rowStarts_.size()) return TypeOf(k) == FieldType::Number ? Value() : Value("");
    const std::string_view raw =
        std::string_view(row_).substr(rowStarts_[k], rowStarts_[k + 1] - rowStarts_[k]);
    if (TypeOf(k) != FieldType::Number) return SourceText(Decoded(raw));
    // An empty cell stays empty: it prints and counts nothing. Whole numbers print as written,
    // without decimals, others with the field's decimals.
    if (Trimmed(raw).empty()) return Value();
    int d = -1;
    IsPlainNumber(raw, d);
    return Value::Number(ReadNumber(raw), d < 0 ? 0 : decimals_[k]);
}

void CsvSource::SortBy(const std::vector<std::string>& fields) {
    std::vector<std::size_t> keys;
    for (const auto& name : fields) {
        const int pos = FieldPos(name);
        if (pos >= 1) keys.push_back(static_cast<std::size_t>(pos - 1));
    }
    if (keys.empty() || starts_.empty()) {
        GoTop();
        return;
    }
    // The sorted fields of every record, each as bytes that compare as the fields do.
    std::vector<std::string> sortKeys(starts_.size());
    for (std::size_t r = 0; r < starts_.size(); ++r) {
        Load(r);
        std::string& key = sortKeys[r];
        for (const std::size_t k : keys) {
            const Value v = RecordField(k);
            if (v.IsNumber()) {
                key += 'N';
                AppendNumberKey(key, v.AsNumber());
            } else {
                key += v.IsNone() ? 'E' : 'T';
                key += v.AsText();
                key += '\0';
            }
        }
    }
    std::vector<std::uint32_t> order(starts_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&sortKeys](std::uint32_t a, std::uint32_t b) {
        return sortKeys[a] < sortKeys[b];
    });
    sortKeys = {};
    std::vector<std::uint64_t> sorted(starts_.size());
    for (std::size_t r = 0; r < order.size(); ++r) sorted[r] = starts_[order[r]];
    starts_ = std::move(sorted);
    Unload();
    GoTop();
}

std::size_t CsvSource::HeldBytes() const {
    return starts_.capacity() * sizeof(std::uint64_t) + decimals_.capacity() * sizeof(int) +
           buffer_.capacity() + row_.capacity() + rowStarts_.capacity() * sizeof(std::uint32_t);
}

void CsvSource::Release() {
    starts_ = {};
    buffer_ = {};
    row_ = {};
    rowStarts_ = {};
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace tp
