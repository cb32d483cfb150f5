#pragma once

#include <string>
#include <vector>

#include "report/record_source.h"

namespace tp {

// A CSV file read as a table (RFC 4180): the first row names the fields; fields may be quoted,
// with "" for a quote and commas and line breaks inside the quotes; rows end with CR LF or LF.
// The file is decoded into UTF-8 from the encoding its byte-order mark names, else from UTF-8
// when it is well-formed UTF-8 throughout, else from ANSI (CP1252). A field whose every
// non-empty value is a plain decimal number without a leading zero is numeric: its whole numbers
// print as written, its others with the most decimals any of them was written with, and its
// empty values are empty (Value()), printed and counted as nothing. A field with a value such as
// "012" is text, so codes keep their zeros. Texts with line breaks or longer than
// kLongTextLength characters are long text.
//
// The file is read when the source is made; a file that cannot be read or is malformed raises
// ErrorRecord naming the file (and the line, for a malformed one).
class CsvSource : public RecordSource {
  public:
    // alias "" takes the file's base name without extension, in upper case.
    explicit CsvSource(const std::string& fileName, std::string alias = {});
    ~CsvSource() override;

    bool Eof() override;
    bool Bof() override;
    void Skip(long n = 1) override;
    void GoTop() override;
    long RecNo() override;
    long RecCount() override;
    int FieldCount() override;
    std::string FieldName(int i) override;
    FieldType GetFieldType(int i) override;
    Value Field(int i) override;
    using RecordSource::Field;  // by name
    std::string Driver() const override { return "CSV"; }
    void Close() override;

    const std::string& FileName() const { return cFileName_; }

    // Puts the records in the order of the named fields, the first deciding first: numeric
    // fields by value, others by their text. Records that agree on every field keep the file's
    // order. Names that are no field are passed over. The first record becomes current.
    void SortBy(const std::vector<std::string>& fields);

  private:
    std::string cFileName_;
    std::vector<std::string> names_;
    std::vector<FieldType> types_;
    std::vector<ValueList> rows_;
    long pos_ = 0;
    bool bof_ = false;
};

}  // namespace tp
