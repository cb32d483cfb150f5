#include "sources/source_json.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "core/text.h"
#include "errors/error_record.h"
#include "sources/sql_cursor_p.h"
#include "system/files.h"

namespace tp {

namespace sj = simdjson::ondemand;

namespace {

constexpr std::size_t kBlock = 1 << 16;

ErrorRecord JsonError(int code, const std::string& description, const std::string& file) {
    ErrorRecord e("JSON", code, description, "read", file == "-" ? "standard input" : file);
    e.GenCode = ErrorRecord::kOpenError;
    return e;
}

ssize_t ReadAt(int fd, char* into, std::size_t count, off_t at) {
    ssize_t n = 0;
    do {
        n = ::pread(fd, into, count, at);
    } while (n < 0 && errno == EINTR);
    return n;
}

// A stream that can be read only once (standard input, a pipe) copied into a private file,
// readable by its owner only and removed from its directory at once.
int SpoolStream(int from, const std::string& fileName) {
    std::string path = JoinPath(TempDir(), "tagprint-json-XXXXXX");
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        throw JsonError(5,
                        std::string("Cannot make a temporary file for the data: ") +
                            std::strerror(errno) + " (" + TempDir() + ")",
                        fileName);
    ::unlink(path.c_str());
    std::string block(kBlock, '\0');
    for (;;) {
        const ssize_t n = ::read(from, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            throw JsonError(1, "Cannot read the data: " + why, fileName);
        }
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, block.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                const std::string why = std::strerror(errno);
                ::close(fd);
                throw JsonError(5, "Cannot keep the data in a temporary file: " + why, fileName);
            }
            done += w;
        }
    }
    return fd;
}

// The decimals a number was written with: 2 for "19.90", -1 for a whole number or an exponent.
int WrittenDecimals(std::string_view raw) {
    const std::size_t point = raw.find('.');
    if (point == std::string_view::npos || raw.find_first_of("eE") != std::string_view::npos)
        return -1;
    std::size_t end = point + 1;
    while (end < raw.size() && raw[end] >= '0' && raw[end] <= '9') ++end;
    return static_cast<int>(end - point - 1);
}

std::string Trimmed(std::string_view raw) {
    return Trim(raw, " \t\r\n");
}

}  // namespace

// What reading the records through once learns: the fields in the order they first appear, what
// kind of values each holds, the most decimals of each.
struct JsonSource::Scan {
    struct Seen {
        bool number = false;
        bool text = false;
        bool flag = false;
        bool other = false;
        int decimals = 0;
    };
    std::unordered_map<std::string, std::uint32_t> positions;
    std::vector<std::string> names;
    std::vector<Seen> seen;
    sj::parser parser;        // the whole array's
    sj::parser recordParser;  // each record's

    std::uint32_t PositionOf(const std::string& path) {
        auto [it, added] = positions.emplace(path, static_cast<std::uint32_t>(names.size()));
        if (added) {
            names.push_back(path);
            seen.emplace_back();
        }
        return it->second;
    }
};

namespace {

// Calls `put(path, value)` for every field of the object, nested objects by their path; the
// array member `unnest` is left to the caller (its raw text through `unnested`).
class Flattener {
  public:
    using Put = std::function<void(const std::string& path, Value v, const std::string_view raw,
                                   bool isNumber)>;

    Flattener(const Put& put, std::string unnest) : put_(put), unnest_(std::move(unnest)) {}

    simdjson::error_code Object(sj::object obj, const std::string& prefix) {
        for (auto member : obj) {
            std::string_view key;
            if (auto e = member.unescaped_key().get(key)) return e;
            const std::string path =
                prefix.empty() ? std::string(key) : prefix + "." + std::string(key);
            sj::value v;
            if (auto e = member.value().get(v)) return e;
            if (auto e = Field(v, path)) return e;
        }
        return simdjson::SUCCESS;
    }

    std::string_view unnested;  // the raw text of the member `unnest`, when the record has one

  private:
    simdjson::error_code Field(sj::value v, const std::string& path) {
        sj::json_type type;
        if (auto e = v.type().get(type)) return e;
        switch (type) {
            case sj::json_type::object: {
                sj::object inner;
                if (auto e = v.get_object().get(inner)) return e;
                return Object(inner, path);
            }
            case sj::json_type::array: {
                sj::array arr;
                if (auto e = v.get_array().get(arr)) return e;
                std::string_view raw;
                if (auto e = arr.raw_json().get(raw)) return e;
                if (!unnest_.empty() && path == unnest_) {
                    unnested = raw;
                    return simdjson::SUCCESS;
                }
                put_(path, SourceText(Trimmed(raw)), raw, false);
                return simdjson::SUCCESS;
            }
            case sj::json_type::number: {
                const std::string raw = Trimmed(v.raw_json_token());
                Value n = ServerDecimal(raw);
                if (n.IsNone()) {
                    double d = 0;
                    if (auto e = v.get_double().get(d)) return e;
                    n = Value(d);
                }
                put_(path, std::move(n), raw, true);
                return simdjson::SUCCESS;
            }
            case sj::json_type::string: {
                std::string_view text;
                if (auto e = v.get_string().get(text)) return e;
                put_(path, SourceText(std::string(text)), {}, false);
                return simdjson::SUCCESS;
            }
            case sj::json_type::boolean: {
                bool flag = false;
                if (auto e = v.get_bool().get(flag)) return e;
                put_(path, Value(flag), {}, false);
                return simdjson::SUCCESS;
            }
            case sj::json_type::null:
                put_(path, Value(), {}, false);
                return simdjson::SUCCESS;
        }
        return simdjson::SUCCESS;
    }

    const Put& put_;
    std::string unnest_;
};

}  // namespace

JsonSource::JsonSource(const std::string& fileName, JsonOptions options, std::string alias)
    : TableSource(!alias.empty()    ? std::move(alias)
                  : fileName == "-" ? std::string("STDIN")
                                    : AliasOf(fileName)),
      cFileName_(fileName),
      options_(std::move(options)) {
    try {
        if (fileName == "-") {
            fd_ = SpoolStream(STDIN_FILENO, fileName);
        } else {
            int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
                const int stream = fd;
                try {
                    fd = SpoolStream(stream, fileName);
                } catch (...) {
                    ::close(stream);
                    throw;
                }
                ::close(stream);
            } else if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0)
                throw JsonError(1, "Cannot read the file; check that it exists and may be read",
                                fileName);
            fd_ = fd;
        }
        Scan scan;
        Index(scan);
        names_ = scan.names;
        for (std::size_t k = 0; k < names_.size(); ++k) positions_.emplace(names_[k], k);
        std::vector<FieldType> types;
        for (const Scan::Seen& s : scan.seen) {
            const int kinds = s.number + s.text + s.flag + s.other;
            types.push_back(kinds != 1 ? FieldType::Unknown
                            : s.number ? FieldType::Number
                            : s.text   ? FieldType::Text
                            : s.flag   ? FieldType::Flag
                                       : FieldType::Unknown);
            decimals_.push_back(s.number ? s.decimals : 0);
        }
        order_.resize(places_.size());
        for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = static_cast<std::uint32_t>(k);
        SetFields(names_, std::move(types));
    } catch (...) {
        Release();
        throw;
    }
}

JsonSource::~JsonSource() {
    JsonSource::Close();
}

std::string JsonSource::Bytes(std::uint64_t at, std::size_t count) const {
    std::string out(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ReadAt(fd_, out.data() + done, count - done, static_cast<off_t>(at + done));
        if (n <= 0) {
            if (n < 0)
                throw JsonError(1, std::string("Cannot read the file: ") + std::strerror(errno),
                                cFileName_);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

void JsonSource::Fail(const std::string& problem, long line) const {
    const std::string where = line > 0 ? " (line " + std::to_string(line) + ")" : "";
    throw JsonError(2, "The file is not valid JSON" + where + ": " + problem, cFileName_);
}

void JsonSource::Index(Scan& scan) {
    struct stat st {};
    const std::uint64_t size = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // The first byte that is no blank (after a byte-order mark) tells the layout.
    std::string head = Bytes(0, std::min<std::uint64_t>(size, kBlock));
    std::size_t first = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (first < head.size() && std::strchr(" \t\r\n", head[first]) != nullptr) ++first;
    lines_ = options_.layout == JsonOptions::Layout::Lines ||
             (options_.layout == JsonOptions::Layout::Auto && first < head.size() &&
              head[first] != '[' && options_.records.empty());
    if (!lines_) {
        // An array: the whole text is parsed once, to find where each record stands.
        simdjson::padded_string text(Bytes(0, size));
        sj::document doc;
        if (auto e = scan.parser.iterate(text).get(doc)) Fail(simdjson::error_message(e));
        sj::value top;
        if (auto e = doc.get_value().get(top)) Fail(simdjson::error_message(e));
        std::string path = options_.records;
        while (!path.empty()) {
            const std::size_t dot = path.find('.');
            const std::string key = path.substr(0, dot);
            path = dot == std::string::npos ? std::string() : path.substr(dot + 1);
            sj::object obj;
            if (top.get_object().get(obj) != simdjson::SUCCESS ||
                obj.find_field_unordered(key).get(top) != simdjson::SUCCESS)
                Fail("no array of records at \"" + options_.records + "\"");
        }
        sj::array arr;
        if (top.get_array().get(arr) != simdjson::SUCCESS)
            Fail(options_.records.empty()
                     ? std::string("the file holds no array of records (--json-records names "
                                   "one inside an object)")
                     : "\"" + options_.records + "\" is no array");
        for (auto element : arr) {
            sj::object obj;
            if (auto e = element.get_object().get(obj))
                Fail(std::string("a record is no object: ") + simdjson::error_message(e));
            std::string_view raw;
            if (auto e = obj.raw_json().get(raw)) Fail(simdjson::error_message(e));
            Place place;
            place.at = static_cast<std::uint64_t>(raw.data() - text.data());
            place.length = static_cast<std::uint32_t>(raw.size());
            std::vector<Value> ignored;
            ReadRecord(place, ignored, &scan);
        }
        return;
    }
    // JSON Lines: the file is read block by block, each line a record.
    std::uint64_t at = 0;
    long line = 0;
    std::string pending;
    std::uint64_t pendingAt = 0;
    auto record = [&](std::uint64_t start, std::string_view text) {
        ++line;
        if (line == 1 && text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
            start += 3;
        }
        if (Trimmed(text).empty()) return;
        Place place{start, static_cast<std::uint32_t>(text.size()), 0};
        std::vector<Value> ignored;
        try {
            ReadRecord(place, ignored, &scan);
        } catch (const ErrorRecord& e) {
            // The line of the file where it is not JSON.
            Fail(e.Description.substr(e.Description.find(": ") + 2), line);
        }
    };
    while (at < size) {
        const std::string block = Bytes(at, kBlock);
        if (block.empty()) break;
        std::size_t from = 0;
        for (std::size_t nl; (nl = block.find('\n', from)) != std::string::npos; from = nl + 1) {
            if (pending.empty()) {
                record(at + from, std::string_view(block).substr(from, nl - from));
            } else {
                pending.append(block, from, nl - from);
                record(pendingAt, pending);
                pending.clear();
            }
        }
        if (pending.empty()) pendingAt = at + from;
        pending.append(block, from, std::string::npos);
        at += block.size();
    }
    if (!pending.empty()) record(pendingAt, pending);
}

void JsonSource::ReadRecord(const Place& place, std::vector<Value>& into, Scan* scan) {
    static thread_local sj::parser parser;
    sj::parser& p = scan ? scan->recordParser : parser;
    // The records read while scanning come out of the file the same way as later ones.
    simdjson::padded_string text(Bytes(place.at, place.length));
    std::uint32_t items = 0;
    auto readOnce = [&](std::uint32_t wantItem) {
        sj::document doc;
        if (auto e = p.iterate(text).get(doc)) Fail(simdjson::error_message(e));
        sj::object obj;
        if (auto e = doc.get_object().get(obj))
            Fail(std::string("a record is no object: ") + simdjson::error_message(e));
        Flattener::Put put = [&](const std::string& path, Value v, std::string_view raw,
                                 bool isNumber) {
            if (scan) {
                const std::uint32_t pos = scan->PositionOf(path);
                Scan::Seen& s = scan->seen[pos];
                if (isNumber) {
                    s.number = true;
                    s.decimals = std::max(s.decimals, WrittenDecimals(raw));
                } else if (v.IsText()) {
                    s.text = true;
                } else if (v.IsFlag()) {
                    s.flag = true;
                }
                return;
            }
            auto it = positions_.find(path);
            if (it == positions_.end()) return;
            const std::size_t k = it->second;
            // A field's numbers print with the most decimals any of them was written with.
            if (v.IsNumber() && decimals_[k] > 0 &&
                (v.Decimals() > 0 || v.AsNumber() != std::trunc(v.AsNumber())))
                v = Value::Number(v.AsNumber(), decimals_[k]);
            into[k] = std::move(v);
        };
        Flattener flat(put, options_.unnest);
        if (auto e = flat.Object(obj, {})) Fail(simdjson::error_message(e));
        if (flat.unnested.empty()) return;
        // The unnested array: its objects, one of them as the record's own fields.
        simdjson::padded_string inner{std::string(flat.unnested)};
        sj::parser innerParser;
        sj::document innerDoc;
        sj::array arr;
        if (innerParser.iterate(inner).get(innerDoc) || innerDoc.get_array().get(arr))
            Fail("\"" + options_.unnest + "\" is no array");
        std::uint32_t n = 0;
        for (auto element : arr) {
            ++n;
            if (scan == nullptr && n != wantItem) continue;
            sj::object item;
            if (element.get_object().get(item))
                Fail("\"" + options_.unnest + "\" holds something that is no object");
            Flattener itemFlat(put, {});
            if (auto e = itemFlat.Object(item, options_.unnest)) Fail(simdjson::error_message(e));
        }
        items = n;
    };
    if (!scan) {
        into.assign(names_.size(), Value());
        readOnce(place.item);
        return;
    }
    readOnce(0);
    // One record for each object of the unnested array; the record stays one without any.
    const std::uint32_t count = std::max<std::uint32_t>(items, 1);
    for (std::uint32_t k = 1; k <= count; ++k)
        places_.push_back(Place{place.at, place.length, items == 0 ? 0 : k});
}

void JsonSource::Load(std::size_t index) {
    ReadRecord(places_[order_[index]], row_, nullptr);
}

Value JsonSource::RecordField(std::size_t k) {
    return k < row_.size() ? row_[k] : Value();
}

void JsonSource::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    places_.clear();
    order_.clear();
    row_.clear();
}

void JsonSource::SortBy(const std::vector<std::string>& fields) {
    std::vector<std::size_t> keys;
    for (const std::string& f : fields)
        if (const int pos = FieldPos(f); pos > 0) keys.push_back(static_cast<std::size_t>(pos - 1));
    if (keys.empty() || places_.empty()) return;
    std::vector<std::vector<Value>> values(places_.size());
    std::vector<Value> row;
    for (std::size_t r = 0; r < places_.size(); ++r) {
        ReadRecord(places_[r], row, nullptr);
        for (std::size_t k : keys) values[r].push_back(std::move(row[k]));
    }
    // Nothing first, then numbers by value, then the others by their text.
    auto rank = [](const Value& v) { return v.IsNone() ? 0 : v.IsNumber() ? 1 : 2; };
    auto less = [&rank](const Value& a, const Value& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        if (a.IsNumber()) return a.AsNumber() < b.AsNumber();
        return ToText(a) < ToText(b);
    };
    std::vector<std::uint32_t> order(places_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto& x = values[a];
        const auto& y = values[b];
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (less(x[k], y[k])) return true;
            if (less(y[k], x[k])) return false;
        }
        return false;
    });
    order_ = std::move(order);
    Unload();
    GoTop();
}

std::unique_ptr<RecordSource> OpenJsonSource(const std::string& fileName, JsonOptions options) {
    return std::make_unique<JsonSource>(fileName, std::move(options));
}

}  // namespace tp
