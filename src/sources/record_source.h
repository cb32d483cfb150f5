#pragma once
// The sources/ area: record sources a report iterates: rows in memory, CSV and JSON files, SQLite
// queries, queries on SQL servers.
// It may use: data, errors, system. The map of all areas is docs/architecture.md.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/export.h"
#include "data/value.h"

namespace tp {

// The kind of values a field holds, as far as the source knows it before reading a record.
enum class FieldType { Unknown, Text, Number, Date, Flag };

// A table of records that a report iterates: an end test, a move by n records, and the fields of
// the current record. Fields are numbered from 1; names compare without regard to case.
//
// Positions follow the usual table rules: records are numbered from 1; moving past the last
// record leaves the source at its end (Eof true, RecNo = last + 1); moving before the first
// leaves it on the first record with Bof true. An empty source is at its end and at its
// beginning at once. A closed source is at its end and has no fields.
//
// Every source registers itself as open when it is made and unregisters on Close() or when it is
// destroyed; the most recently opened (or selected) open source is the current one.
class TP_EXPORT RecordSource {
  public:
    explicit RecordSource(std::string alias);
    virtual ~RecordSource();
    RecordSource(const RecordSource&) = delete;
    RecordSource& operator=(const RecordSource&) = delete;

    virtual bool Eof() = 0;
    virtual bool Bof() = 0;
    virtual void Skip(long n = 1) = 0;
    virtual void GoTop() = 0;
    virtual long RecNo() = 0;
    // -1 while the source does not know how many records it has.
    virtual long RecCount() = 0;
    virtual int FieldCount() = 0;
    virtual std::string FieldName(int i) = 0;
    virtual FieldType GetFieldType(int i) = 0;
    // The field of the current record; at the end an empty value of the field's type (0, "",
    // the empty date, false); Value() for a field number that does not exist.
    virtual Value Field(int i) = 0;
    Value Field(const std::string& name);
    // The number of the named field, 0 when there is none. A name written exactly as a field's
    // finds that field first ("AMOUNT" and "amount" are two fields when both are there), else
    // one that differs in letter case only. Found in constant time, however many fields.
    int FieldPos(const std::string& name);
    // Short name of the kind of source: "MEMORY", "CSV", "SQLITE", "JSON", "QPSQL", "MARIADB",
    // "QODBC".
    virtual std::string Driver() const = 0;

    const std::string& Alias() const { return cAlias_; }
    bool IsOpen() const { return lOpen_; }
    // Releases what the source holds and leaves the registry; safe to call twice.
    virtual void Close();

  private:
    // Field positions by name, made on the first look-up: open addressing over positions, so
    // that a table of many thousand fields costs a few bytes a field.
    struct NameIndex {
        int fields = -1;                    // FieldCount() when made
        std::vector<std::uint32_t> exact;   // positions by exact name, 0 for a free slot
        std::vector<std::uint32_t> folded;  // by the name with A-Z in lower case
    };
    std::string cAlias_;
    bool lOpen_ = true;
    NameIndex index_;
};

// Field names as a table shows them: an empty name becomes "FIELDn" (n its position), and a name
// that stands twice is told apart by its place ("amount", "amount (2)"); names that differ in
// letter case only are distinct already.
TP_EXPORT std::vector<std::string> UniqueFieldNames(std::vector<std::string> names);

// The value an empty field of a type holds: 0, "", the empty date, false; Value() when unknown.
TP_EXPORT Value EmptyValueOf(FieldType type);
// A text read from a table, marked as long text when it holds a line break or is longer than
// kLongTextLength characters: such a text is printed over several report lines.
constexpr std::size_t kLongTextLength = 254;
TP_EXPORT Value SourceText(std::string text);
// The alias a file's table takes by default: its base name without extension, in upper case.
TP_EXPORT std::string AliasOf(const std::string& fileName);

// What the error report lists of one open source.
struct TP_EXPORT OpenSourceInfo {
    int nArea = 0;  // 1-based place in the order of opening
    std::string cAlias;
    std::string cDriver;
    long nRecNo = 0;
    long nRecCount = 0;  // -1 when unknown
    bool lBof = false;
    bool lEof = false;
    bool lCurrent = false;
};

// The open sources in the order they were opened.
TP_EXPORT std::vector<OpenSourceInfo> OpenSources();
TP_EXPORT std::vector<RecordSource*> OpenSourceList();
// Closes every open source (the sources themselves stay with their owners).
TP_EXPORT void CloseAllSources();
// The current source: the one last selected or, failing that, the last opened that is still
// open; nullptr when none is open.
TP_EXPORT RecordSource* CurrentSource();
// Whether `source` is open (a source closed or destroyed is not).
TP_EXPORT bool IsOpenSource(const RecordSource* source);
TP_EXPORT void SelectSource(RecordSource& source);
// The end test and move of the report loop: at the end when no source is open.
TP_EXPORT bool SourceEof();
TP_EXPORT void SourceSkip(long n = 1);

}  // namespace tp
