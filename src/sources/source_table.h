#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/export.h"
#include "sources/record_source.h"

namespace tp {

// The navigation of a table whose records can be reached by their number: a table held in
// memory and a CSV file indexed on disk share it (GoTop, Skip, RecNo, Bof, Eof, Field). A
// derived table says how many records it has, makes one of them current and gives its fields.
class TP_EXPORT TableSource : public RecordSource {
  public:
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
    void Close() override;

  protected:
    explicit TableSource(std::string alias);
    // The fields, once known (the names are made unique, see UniqueFieldNames).
    void SetFields(std::vector<std::string> names, std::vector<FieldType> types);
    // Records, counted; made current by their index (from 0), read through RecordField.
    virtual std::size_t Records() const = 0;
    virtual void Load(std::size_t index) = 0;
    // Field k (from 0) of the record loaded last; the empty value of its type when the record
    // has fewer fields.
    virtual Value RecordField(std::size_t k) = 0;
    // Lets go of the records (Close).
    virtual void Release() = 0;
    // A record's order changed: nothing is loaded any more.
    void Unload() { loaded_ = kNone; }
    FieldType TypeOf(std::size_t k) const { return types_[k]; }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::string> names_;
    std::vector<FieldType> types_;
    long pos_ = 0;  // 0-based; Records() at the end
    bool bof_ = true;
    std::size_t loaded_ = kNone;
};

}  // namespace tp
