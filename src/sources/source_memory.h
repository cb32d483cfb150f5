#pragma once

#include <string>
#include <vector>

#include "core/export.h"
#include "sources/source_table.h"

namespace tp {

// Records held in memory: field names and rows of values. A field's type is the kind of its
// first set value.
class TP_EXPORT MemorySource : public TableSource {
  public:
    MemorySource(std::vector<std::string> fieldNames, std::vector<ValueList> rows,
                 std::string alias = "MEMORY");
    ~MemorySource() override;

    std::string Driver() const override { return "MEMORY"; }

  protected:
    std::size_t Records() const override { return rows_.size(); }
    void Load(std::size_t index) override { current_ = index; }
    Value RecordField(std::size_t k) override;
    void Release() override;

  private:
    std::vector<ValueList> rows_;
    std::size_t current_ = 0;
};

}  // namespace tp
