#include "report/source_csv.h"

#include <algorithm>
#include <utility>

#include "errors/error_record.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/numtext.h"

namespace tp {

namespace {

struct CsvRow {
    std::vector<std::string> fields;
    long line = 0;  // where the row begins in the file
};

ErrorRecord CsvError(int subCode, std::string description, const std::string& fileName) {
    ErrorRecord e("CSV", subCode, std::move(description), "CsvSource", fileName);
    e.GenCode = ErrorRecord::kOpenError;
    return e;
}

bool IsRowEnd(std::string_view data, std::size_t i) {
    return data[i] == '\n' || (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n');
}

// Splits the file into rows of fields (RFC 4180). Lines that are wholly empty are no rows.
std::vector<CsvRow> ParseCsv(std::string_view data, const std::string& fileName) {
    std::vector<CsvRow> rows;
    std::size_t i = 0;
    const std::size_t n = data.size();
    long line = 1;
    auto endRow = [&] {
        if (i < n) {
            i += data[i] == '\r' ? 2 : 1;
            ++line;
        }
    };
    while (i < n) {
        if (IsRowEnd(data, i)) {
            endRow();
            continue;
        }
        CsvRow row;
        row.line = line;
        while (true) {
            std::string field;
            if (i < n && data[i] == '"') {
                const long quoteLine = line;
                ++i;
                while (true) {
                    if (i >= n) {
                        throw CsvError(2,
                                       "Unterminated quoted field: the quote opened on line " +
                                           std::to_string(quoteLine) + " is never closed",
                                       fileName);
                    }
                    const char c = data[i];
                    if (c == '"') {
                        if (i + 1 < n && data[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n') ++line;
                    field += c;
                    ++i;
                }
                if (i < n && data[i] != ',' && !IsRowEnd(data, i)) {
                    throw CsvError(3,
                                   "Unexpected character after the closing quote of a field on "
                                   "line " +
                                       std::to_string(line),
                                   fileName);
                }
            } else {
                while (i < n && data[i] != ',' && !IsRowEnd(data, i)) field += data[i++];
            }
            row.fields.push_back(std::move(field));
            if (i < n && data[i] == ',') {
                ++i;  // a comma before the row's end is followed by one more, empty, field
                continue;
            }
            break;
        }
        endRow();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string Trimmed(const std::string& s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Whether the text (blanks around it aside) is a plain decimal number: an optional minus, digits
// without a leading zero ("0" itself, "0.5" and "-0.5" are plain; "012", "+5", "1e3", ".5" and
// "1,000" are not), an optional point followed by digits. Codes such as "012" are texts: their
// zero is part of them. The count of decimals goes to `decimals` (-1 without a point).
bool IsPlainNumber(const std::string& text, int& decimals) {
    const std::string t = Trimmed(text);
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

}  // namespace

CsvSource::CsvSource(const std::string& fileName, std::string alias)
    : RecordSource(alias.empty() ? AliasOf(fileName) : std::move(alias)), cFileName_(fileName) {
    std::optional<std::string> content = ReadFile(fileName);
    if (!content) {
        throw CsvError(1, "Cannot read the file; check that it exists and may be read", fileName);
    }
    std::string_view bytes(*content);
    std::string encoding;
    if (const auto mark = FindByteOrderMark(bytes)) {
        encoding = mark->encoding;
        bytes.remove_prefix(mark->length);
    } else {
        encoding = IsValidUtf8(bytes) ? "UTF-8" : "CP1252";
    }
    const std::string text = DecodeText(bytes, encoding).value_or(std::string());
    std::vector<CsvRow> rows = ParseCsv(text, fileName);
    if (rows.empty()) {
        bof_ = true;
        return;
    }

    for (std::size_t k = 0; k < rows[0].fields.size(); ++k) {
        std::string name = Trimmed(rows[0].fields[k]);
        if (name.empty()) name = "FIELD" + std::to_string(k + 1);
        names_.push_back(std::move(name));
    }
    const std::size_t width = names_.size();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        auto& fields = rows[r].fields;
        for (std::size_t k = width; k < fields.size(); ++k) {
            if (!fields[k].empty()) {
                throw CsvError(4,
                               "Line " + std::to_string(rows[r].line) + " has " +
                                   std::to_string(fields.size()) + " fields, the header names " +
                                   std::to_string(width),
                               fileName);
            }
        }
        fields.resize(width);
    }

    // A field is numeric when every value it has is a plain number.
    std::vector<int> decimals(width, -1);
    types_.assign(width, FieldType::Text);
    for (std::size_t k = 0; k < width; ++k) {
        bool any = false;
        bool numeric = true;
        for (std::size_t r = 1; r < rows.size() && numeric; ++r) {
            const std::string& f = rows[r].fields[k];
            if (Trimmed(f).empty()) continue;
            int d = -1;
            numeric = IsPlainNumber(f, d);
            decimals[k] = std::max(decimals[k], d);
            any = true;
        }
        if (any && numeric) types_[k] = FieldType::Number;
    }

    rows_.reserve(rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        ValueList values;
        values.reserve(width);
        for (std::size_t k = 0; k < width; ++k) {
            const std::string& f = rows[r].fields[k];
            if (types_[k] != FieldType::Number) {
                values.push_back(SourceText(f));
            } else if (Trimmed(f).empty()) {
                values.emplace_back();  // an empty cell stays empty: it prints and counts nothing
            } else {
                // Whole numbers print as written; others with the field's decimals.
                int d = -1;
                IsPlainNumber(f, d);
                values.push_back(Value::Number(ReadNumber(f), d < 0 ? -1 : decimals[k]));
            }
        }
        rows_.push_back(std::move(values));
    }
    bof_ = rows_.empty();
}

CsvSource::~CsvSource() {
    CsvSource::Close();
}

bool CsvSource::Eof() {
    return !IsOpen() || pos_ >= static_cast<long>(rows_.size());
}

bool CsvSource::Bof() {
    return !IsOpen() || bof_;
}

void CsvSource::Skip(long n) {
    if (!IsOpen()) return;
    const auto count = static_cast<long>(rows_.size());
    long target = pos_ + n;
    bof_ = target < 0 || count == 0;
    pos_ = std::clamp(target, 0L, count);
}

void CsvSource::SortBy(const std::vector<std::string>& fields) {
    std::vector<std::size_t> keys;
    for (const auto& name : fields) {
        const int pos = FieldPos(name);
        if (pos >= 1) keys.push_back(static_cast<std::size_t>(pos - 1));
    }
    auto before = [&keys](const ValueList& a, const ValueList& b) {
        for (std::size_t k : keys) {
            const Value& x = a[k];
            const Value& y = b[k];
            if (x.IsNumber() && y.IsNumber()) {
                if (x.AsNumber() != y.AsNumber()) return x.AsNumber() < y.AsNumber();
            } else if (x.AsText() != y.AsText()) {
                return x.AsText() < y.AsText();
            }
        }
        return false;
    };
    if (!keys.empty()) std::stable_sort(rows_.begin(), rows_.end(), before);
    GoTop();
}

void CsvSource::GoTop() {
    pos_ = 0;
    bof_ = rows_.empty();
}

long CsvSource::RecNo() {
    return pos_ + 1;
}

long CsvSource::RecCount() {
    return static_cast<long>(rows_.size());
}

int CsvSource::FieldCount() {
    return IsOpen() ? static_cast<int>(names_.size()) : 0;
}

std::string CsvSource::FieldName(int i) {
    if (i < 1 || i > FieldCount()) return {};
    return names_[static_cast<std::size_t>(i - 1)];
}

FieldType CsvSource::GetFieldType(int i) {
    if (i < 1 || i > FieldCount()) return FieldType::Unknown;
    return types_[static_cast<std::size_t>(i - 1)];
}

Value CsvSource::Field(int i) {
    if (i < 1 || i > FieldCount()) return {};
    const auto k = static_cast<std::size_t>(i - 1);
    if (Eof()) return EmptyValueOf(types_[k]);
    return rows_[static_cast<std::size_t>(pos_)][k];
}

void CsvSource::Close() {
    rows_.clear();
    pos_ = 0;
    bof_ = true;
    RecordSource::Close();
}

}  // namespace tp
