#pragma once

#include <string>
#include <vector>

#include "report/record_source.h"

namespace tp {

// Records held in memory: field names and rows of values.
class MemorySource : public RecordSource {
  public:
    MemorySource(std::vector<std::string> fieldNames, std::vector<ValueList> rows,
                 std::string alias = "MEMORY");
    ~MemorySource() override;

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
    std::string Driver() const override { return "MEMORY"; }
    void Close() override;

  private:
    std::vector<std::string> names_;
    std::vector<ValueList> rows_;
    std::vector<FieldType> types_;
    long pos_ = 0;  // 0-based; rows_.size() at the end
    bool bof_ = false;
};

}  // namespace tp
