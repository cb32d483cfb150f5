#include "sources/source_memory.h"

#include <utility>

namespace tp {

namespace {

FieldType KindOf(const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::Text:
            return FieldType::Text;
        case Value::Kind::Number:
            return FieldType::Number;
        case Value::Kind::Date:
            return FieldType::Date;
        case Value::Kind::Flag:
            return FieldType::Flag;
        default:
            return FieldType::Unknown;
    }
}

}  // namespace

MemorySource::MemorySource(std::vector<std::string> fieldNames, std::vector<ValueList> rows,
                           std::string alias)
    : TableSource(std::move(alias)), rows_(std::move(rows)) {
    std::vector<FieldType> types(fieldNames.size(), FieldType::Unknown);
    for (const ValueList& row : rows_) {
        for (std::size_t i = 0; i < types.size() && i < row.size(); ++i) {
            if (types[i] == FieldType::Unknown) types[i] = KindOf(row[i]);
        }
    }
    SetFields(std::move(fieldNames), std::move(types));
}

MemorySource::~MemorySource() {
    MemorySource::Close();
}

Value MemorySource::RecordField(std::size_t k) {
    const ValueList& row = rows_[current_];
    return k < row.size() ? row[k] : EmptyValueOf(TypeOf(k));
}

void MemorySource::Release() {
    rows_.clear();
}

}  // namespace tp
