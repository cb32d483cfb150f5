#include "report/record_source.h"

#include <algorithm>
#include <utility>

#include "errors/open_tables.h"
#include "platform/text.h"

namespace tp {

namespace {

// The open sources in the order of opening, and the current one. One thread uses them.
struct Registry {
    // Not owned: Unregister must run before a source's memory goes, or the pointer here dangles.
    std::vector<RecordSource*> open;
    RecordSource* current = nullptr;
};

// Declared ahead because Sources() passes it on, while its body needs OpenSources(), defined
// further down.
std::vector<ReportTable> OpenTablesForReport();

// The static is built on the first call, so the error trap is registered once, however many
// sources open.
Registry& Sources() {
    static Registry registry = [] {
        // From the first source on, the error trap can list and close them.
        RegisterOpenTables({{"MEMORY", "CSV", "SQLITE"}, OpenTablesForReport, CloseAllSources});
        return Registry{};
    }();
    return registry;
}

// A source that is not listed is ignored, so destruction after Close() does nothing more. When the
// current source leaves, the last opened of the rest takes its place, not the one selected before.
void Unregister(RecordSource* source) {
    Registry& r = Sources();
    auto it = std::find(r.open.begin(), r.open.end(), source);
    if (it == r.open.end()) return;
    r.open.erase(it);
    if (r.current == source) r.current = r.open.empty() ? nullptr : r.open.back();
}

bool SameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lx = static_cast<unsigned char>(x);
        auto ly = static_cast<unsigned char>(y);
        if (lx >= 'A' && lx <= 'Z') lx = static_cast<unsigned char>(lx + 32);
        if (ly >= 'A' && ly <= 'Z') ly = static_cast<unsigned char>(ly + 32);
        return lx == ly;
    });
}

}  // namespace

RecordSource::RecordSource(std::string alias) : cAlias_(std::move(alias)) {
    Registry& r = Sources();
    r.open.push_back(this);
    r.current = this;
}

// Calls Unregister rather than the virtual Close(): the derived part is already destroyed here.
RecordSource::~RecordSource() {
    Unregister(this);
}

void RecordSource::Close() {
    lOpen_ = false;
    Unregister(this);
}

int RecordSource::FieldPos(const std::string& name) {
    const int count = FieldCount();
    for (int i = 1; i <= count; ++i) {
        if (SameName(FieldName(i), name)) return i;
    }
    return 0;
}

Value RecordSource::Field(const std::string& name) {
    const int i = FieldPos(name);
    return i == 0 ? Value() : Field(i);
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
    // Bytes are compared first because characters cannot outnumber them; only longer texts pay for
    // CharCount. Exactly 254 characters without a line break is still ordinary text.
    const bool isLong = text.find_first_of("\r\n") != std::string::npos ||
                        (text.size() > kLongTextLength && CharCount(text) > kLongTextLength);
    return isLong ? Value::LongText(std::move(text)) : Value(std::move(text));
}

// Cuts at the last dot only: "data/sales.old.csv" gives "SALES.OLD". A leading dot is no
// extension, so ".csv" gives ".CSV".
std::string AliasOf(const std::string& fileName) {
    std::size_t slash = fileName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    for (char& c : base) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return base;
}

// Area numbers are places in the present list, so they shift down when an earlier source closes.
std::vector<OpenSourceInfo> OpenSources() {
    std::vector<OpenSourceInfo> list;
    const Registry& r = Sources();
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
    // Closes the newest first. The clearing afterwards also covers an override of Close() that
    // does not unregister.
    for (auto it = open.rbegin(); it != open.rend(); ++it) (*it)->Close();
    Sources().open.clear();
    Sources().current = nullptr;
}

RecordSource* CurrentSource() {
    return Sources().current;
}

// A source that is no longer open is ignored and the current one stays.
void SelectSource(RecordSource& source) {
    Registry& r = Sources();
    if (std::find(r.open.begin(), r.open.end(), &source) != r.open.end()) r.current = &source;
}

// Answering true without a source lets a loop that tests this end instead of waiting for records.
bool SourceEof() {
    RecordSource* s = CurrentSource();
    return s == nullptr || s->Eof();
}

void SourceSkip(long n) {
    if (RecordSource* s = CurrentSource()) s->Skip(n);
}

}  // namespace tp
