#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/export.h"
#include "sources/source_table.h"

namespace tp {

class TextDecoder;

// How a CSV file is written, where it says so itself no more than by its bytes.
struct TP_EXPORT CsvFormat {
    // The encoding of a file without a byte-order mark; empty: UTF-8 when the file is
    // well-formed UTF-8 throughout, else ANSI (CP1252).
    std::string encoding;
    // The character between fields; unset: told from the first lines (comma, semicolon, tab or
    // bar, the one that splits them into the same number of fields), a comma when none does.
    std::optional<char> delimiter;
};

// A CSV file read as a table (RFC 4180): the first row names the fields; fields may be quoted,
// with "" for a quote and delimiters and line breaks inside the quotes; rows end with CR LF, LF
// or a CR alone; lines that are wholly empty are no rows. The file is decoded into UTF-8 from the
// encoding its byte-order mark names, else from CsvFormat::encoding, else from UTF-8 when it is
// well-formed UTF-8 throughout, else from ANSI (CP1252).
//
// A field whose every non-empty value is a plain decimal number without a leading zero is
// numeric: its whole numbers print as written, its others with the most decimals any of them was
// written with, and its empty values are empty (Value()), printed and counted as nothing. A field
// with a value such as "012" is text, so codes keep their zeros. Texts with line breaks or longer
// than kLongTextLength characters are long text. Fields that share a name are told apart
// (UniqueFieldNames).
//
// The file is read through once when the source is made, to check it and to note where each
// record begins; a record is read again from the file when it becomes current. So a file of
// millions of records costs a few bytes a record, never its text. Standard input ("-"), which
// cannot be read twice, is first copied to a private temporary file, which is gone when the
// source is. A file that cannot be read or is malformed raises ErrorRecord naming the file (and
// the line, for a malformed one).
class TP_EXPORT CsvSource : public TableSource {
  public:
    // alias "" takes the file's base name without extension, in upper case ("STDIN" for "-").
    explicit CsvSource(const std::string& fileName, std::string alias = {}, CsvFormat format = {});
    ~CsvSource() override;

    std::string Driver() const override { return "CSV"; }
    const std::string& FileName() const { return cFileName_; }
    char Delimiter() const { return delimiter_; }
    // What the source holds in memory besides the record being read: grows with the number of
    // records by the size of a file offset, not with the file's text.
    std::size_t HeldBytes() const;

    // Puts the records in the order of the named fields, the first deciding first: numeric
    // fields by value, others by their text. Records that agree on every field keep the file's
    // order. Names that are no field are passed over. The first record becomes current. Only the
    // sorted fields of each record are held while sorting.
    void SortBy(const std::vector<std::string>& fields);

  protected:
    std::size_t Records() const override { return starts_.size(); }
    void Load(std::size_t index) override;
    Value RecordField(std::size_t k) override;
    void Release() override;

  private:
    struct Scan;
    void OpenFile(const CsvFormat& format);
    void Index();
    // Parses the record at file offset `at` into row_ / rowStarts_; the offset after it.
    std::uint64_t ReadRecord(std::uint64_t at);
    // The bytes of the file from `at`, at least `count` of them unless the file ends first.
    std::string_view Bytes(std::uint64_t at, std::size_t count);
    std::string Decoded(std::string_view raw) const;

    std::string cFileName_;
    int fd_ = -1;                  // the file read, or the private copy of what was read
    std::uint64_t dataStart_ = 0;  // after a byte-order mark
    std::uint64_t fileSize_ = 0;
    char delimiter_ = ',';
    // Fields of a file that is not UTF-8 are decoded one by one through this code page.
    const std::array<char32_t, 256>* codePage_ = nullptr;
    std::vector<std::uint64_t> starts_;  // where each record begins, in the order they are read
    std::vector<int> decimals_;          // per numeric field: the most decimals written
    std::string buffer_;                 // bytes of the file from bufferAt_ on
    std::uint64_t bufferAt_ = 0;
    std::string row_;                       // the current record's fields, one after the other
    std::vector<std::uint32_t> rowStarts_;  // where each field of row_ begins, and its end
};

}  // namespace tp
