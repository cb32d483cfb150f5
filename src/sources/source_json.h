#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/export.h"
#include "sources/source_table.h"

namespace tp {

// How a JSON file holds its records.
struct TP_EXPORT JsonOptions {
    enum class Layout {
        Auto,   // "[" first: an array; several values one after the other: JSON Lines
        Array,  // one array of objects (or an object holding it, see records)
        Lines,  // JSON Lines: one object a line
    };
    Layout layout = Layout::Auto;
    // Where the array of records stands inside the top-level object, as a path of member names
    // ("data.orders"); "" for a file that is the array itself.
    std::string records;
    // A member of each record holding an array of objects ("lines" of an invoice): each of its
    // objects becomes a record of its own, carrying the fields of the record around it
    // ("number", "customer.name", "lines.sku", "lines.qty"). A record whose array is empty or
    // missing stays one record. "" for none.
    std::string unnest;
};

// The records of a JSON file: an array of objects, or JSON Lines (one object a line; blank lines
// are passed over). Nested objects give fields named by their path ("customer.name"); an array
// inside a record is one field holding its JSON text, unless JsonOptions::unnest makes records of
// its objects. The fields are those of every record, in the order they first appear; a record
// without one has nothing there (Value()).
//
// Values: strings as texts, true and false as flags, null as nothing (printed empty, never
// counted), numbers as written: a field whose values are all numbers is numeric; its whole
// numbers print as written and its others with the most decimals any of them was written with,
// exactly ("19.90" stays 19.90; a number of more than 15 significant digits stays the text as
// written).
//
// The file is read through once when the source is made, to check it and to note where each
// record stands; a record is read again from the file when it becomes current. So a JSON Lines
// file of millions of records costs a few bytes a record, never its text. (An array is parsed
// whole while it is read through: its text is held for that time only.) Standard input ("-") is
// first copied to a private temporary file, which is gone when the source is. A file that cannot
// be read or is not valid JSON raises ErrorRecord naming the file and, for JSON Lines, the line.
class TP_EXPORT JsonSource : public TableSource {
  public:
    // alias "" takes the file's base name without extension, in upper case ("STDIN" for "-").
    explicit JsonSource(const std::string& fileName, JsonOptions options = {},
                        std::string alias = {});
    ~JsonSource() override;

    std::string Driver() const override { return "JSON"; }
    const std::string& FileName() const { return cFileName_; }
    // Whether the file was read as JSON Lines.
    bool IsJsonLines() const { return lines_; }

    // Puts the records in the order of the named fields, the first deciding first: numeric
    // fields by value, others by their text. Records that agree on every field keep the file's
    // order. Names that are no field are passed over. The first record becomes current.
    void SortBy(const std::vector<std::string>& fields);

  protected:
    std::size_t Records() const override { return order_.size(); }
    void Load(std::size_t index) override;
    Value RecordField(std::size_t k) override;
    void Release() override;

  private:
    struct Scan;
    // Where a record's text stands in the file; `item` counts the unnested objects (from 1; 0
    // for a record that is not unnested).
    struct Place {
        std::uint64_t at = 0;
        std::uint32_t length = 0;
        std::uint32_t item = 0;
    };
    void Index(Scan& scan);
    void ReadRecord(const Place& place, std::vector<Value>& into, Scan* scan);
    std::string Bytes(std::uint64_t at, std::size_t count) const;
    [[noreturn]] void Fail(const std::string& problem, long line = 0) const;

    std::string cFileName_;
    JsonOptions options_;
    int fd_ = -1;
    bool lines_ = false;
    std::vector<Place> places_;         // in the order of the file
    std::vector<std::uint32_t> order_;  // the records' order: indexes into places_
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t> positions_;  // by name
    std::vector<int> decimals_;  // per numeric field: the most decimals written
    std::vector<Value> row_;
};

// Opens a JSON or JSON Lines file as a record source; the call report definitions and the
// command line make.
TP_EXPORT std::unique_ptr<RecordSource> OpenJsonSource(const std::string& fileName,
                                                       JsonOptions options = {});

}  // namespace tp
