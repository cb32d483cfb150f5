#include "sources/record_source.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "core/text.h"
#include "errors/open_tables.h"
#include "session/session_p.h"

namespace tp {

// The open sources in the order of opening, and the current one: the record sources' part of
// the session. One thread uses them.
struct SourceRegistry {
    std::vector<RecordSource*> open;
    RecordSource* current = nullptr;
};

namespace {

std::vector<ReportTable> OpenTablesForReport();

SourceRegistry& Sources() {
    std::shared_ptr<SourceRegistry>& registry = TheSession().sources;
    if (!registry) {
        // From the first source on, the error trap can list and close them.
        RegisterOpenTables({{"MEMORY", "CSV", "SQLITE", "QPSQL", "MARIADB", "QODBC", "JSON"},
                            OpenTablesForReport,
                            CloseAllSources});
        registry = std::make_shared<SourceRegistry>();
    }
    return *registry;
}

void Unregister(RecordSource* source) {
    SourceRegistry& r = Sources();
    auto it = std::find(r.open.begin(), r.open.end(), source);
    if (it == r.open.end()) return;
    r.open.erase(it);
    if (r.current == source) r.current = r.open.empty() ? nullptr : r.open.back();
}

std::string Folded(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return name;
}

std::size_t SlotOf(const std::string& name, std::size_t slots) {
    return std::hash<std::string>{}(name) & (slots - 1);
}

// Puts position `pos` under `key` unless the key has a position already (the first field of a
// name wins); `keyOf` gives a position's key.
template <class KeyOf>
void Insert(std::vector<std::uint32_t>& table, const std::string& key, std::uint32_t pos,
            KeyOf keyOf) {
    for (std::size_t slot = SlotOf(key, table.size());; slot = (slot + 1) & (table.size() - 1)) {
        if (table[slot] == 0) {
            table[slot] = pos;
            return;
        }
        if (keyOf(table[slot]) == key) return;
    }
}

template <class KeyOf>
int Find(const std::vector<std::uint32_t>& table, const std::string& key, KeyOf keyOf) {
    if (table.empty()) return 0;
    for (std::size_t slot = SlotOf(key, table.size());; slot = (slot + 1) & (table.size() - 1)) {
        if (table[slot] == 0) return 0;
        if (keyOf(table[slot]) == key) return static_cast<int>(table[slot]);
    }
}

}  // namespace

RecordSource::RecordSource(std::string alias) : cAlias_(std::move(alias)) {
    SourceRegistry& r = Sources();
    r.open.push_back(this);
    r.current = this;
}

RecordSource::~RecordSource() {
    Unregister(this);
}

void RecordSource::Close() {
    lOpen_ = false;
    Unregister(this);
}

int RecordSource::FieldPos(const std::string& name) {
    const int count = FieldCount();
    if (count == 0) return 0;
    auto exactKey = [this](std::uint32_t pos) { return FieldName(static_cast<int>(pos)); };
    auto foldedKey = [this](std::uint32_t pos) { return Folded(FieldName(static_cast<int>(pos))); };
    if (index_.fields != count) {
        std::size_t slots = 8;
        while (slots < 2 * static_cast<std::size_t>(count)) slots *= 2;
        index_.fields = count;
        index_.exact.assign(slots, 0);
        index_.folded.assign(slots, 0);
        for (int i = 1; i <= count; ++i) {
            const std::string field = FieldName(i);
            Insert(index_.exact, field, static_cast<std::uint32_t>(i), exactKey);
            Insert(index_.folded, Folded(field), static_cast<std::uint32_t>(i), foldedKey);
        }
    }
    const int exact = Find(index_.exact, name, exactKey);
    return exact != 0 ? exact : Find(index_.folded, Folded(name), foldedKey);
}

Value RecordSource::Field(const std::string& name) {
    const int i = FieldPos(name);
    return i == 0 ? Value() : Field(i);
}

std::vector<std::string> UniqueFieldNames(std::vector<std::string> names) {
    std::unordered_map<std::string, int> seen;
    seen.reserve(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].empty()) names[k] = "FIELD" + std::to_string(k + 1);
        ++seen[names[k]];
    }
    std::unordered_map<std::string, int> counted;
    for (std::string& name : names) {
        if (seen[name] < 2) continue;
        const int n = ++counted[name];
        if (n < 2) continue;
        // The next free "name (n)": a file may have one of its own.
        std::string renamed;
        for (int k = n;; ++k) {
            renamed = name + " (" + std::to_string(k) + ")";
            if (!seen.count(renamed)) break;
        }
        seen[renamed] = 1;
        name = renamed;
    }
    return names;
}

Value EmptyValueOf(FieldType type) {
    switch (type) {
        case FieldType::Text:
            return Value(std::string());
        case FieldType::Number:
            return Value(0);
        case FieldType::Date:
            return Value(Date{});
        case FieldType::Flag:
            return Value(false);
        case FieldType::Unknown:
            break;
    }
    return {};
}

Value SourceText(std::string text) {
    // Two scans for one character each: find_first_of tries the set at every character.
    const bool isLong = text.find('\n') != std::string::npos ||
                        text.find('\r') != std::string::npos ||
                        (text.size() > kLongTextLength && CharCount(text) > kLongTextLength);
    return isLong ? Value::LongText(std::move(text)) : Value(std::move(text));
}

std::string AliasOf(const std::string& fileName) {
    std::string base = BaseName(fileName, "/\\");
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return Upper(std::move(base));
}

std::vector<OpenSourceInfo> OpenSources() {
    std::vector<OpenSourceInfo> list;
    const SourceRegistry& r = Sources();
    int area = 0;
    for (RecordSource* s : r.open) {
        OpenSourceInfo info;
        info.nArea = ++area;
        info.cAlias = s->Alias();
        info.cDriver = s->Driver();
        info.nRecNo = s->RecNo();
        info.nRecCount = s->RecCount();
        info.lBof = s->Bof();
        info.lEof = s->Eof();
        info.lCurrent = s == r.current;
        list.push_back(std::move(info));
    }
    return list;
}

namespace {

std::vector<ReportTable> OpenTablesForReport() {
    std::vector<ReportTable> tables;
    for (const OpenSourceInfo& s : OpenSources()) {
        ReportTable t;
        t.nArea = s.nArea;
        t.cAlias = s.cAlias;
        t.cDriver = s.cDriver;
        t.nRecNo = s.nRecNo;
        t.nRecCount = s.nRecCount;
        t.lBof = s.lBof;
        t.lEof = s.lEof;
        t.lCurrent = s.lCurrent;
        tables.push_back(std::move(t));
    }
    return tables;
}

}  // namespace

std::vector<RecordSource*> OpenSourceList() {
    return Sources().open;
}

void CloseAllSources() {
    // Close() leaves the registry, so work on a copy.
    std::vector<RecordSource*> open = Sources().open;
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->Close();
    Sources().open.clear();
    Sources().current = nullptr;
}

RecordSource* CurrentSource() {
    return Sources().current;
}

bool IsOpenSource(const RecordSource* source) {
    const auto& open = Sources().open;
    return source != nullptr && std::find(open.begin(), open.end(), source) != open.end();
}

void SelectSource(RecordSource& source) {
    SourceRegistry& r = Sources();
    if (std::find(r.open.begin(), r.open.end(), &source) != r.open.end()) r.current = &source;
}

bool SourceEof() {
    RecordSource* s = CurrentSource();
    return s == nullptr || s->Eof();
}

void SourceSkip(long n) {
    if (RecordSource* s = CurrentSource()) s->Skip(n);
}

}  // namespace tp
