#include "report/source_memory.h"

#include <utility>

namespace tp {

namespace {

FieldType TypeOf(const Value& v) {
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
    : RecordSource(std::move(alias)), names_(std::move(fieldNames)), rows_(std::move(rows)) {
    // A field's type is the kind of its first set value.
    types_.assign(names_.size(), FieldType::Unknown);
    for (const ValueList& row : rows_) {
        for (std::size_t i = 0; i < names_.size() && i < row.size(); ++i) {
            if (types_[i] == FieldType::Unknown) types_[i] = TypeOf(row[i]);
        }
    }
    bof_ = rows_.empty();
}

MemorySource::~MemorySource() {
    MemorySource::Close();
}

bool MemorySource::Eof() {
    return !IsOpen() || pos_ >= static_cast<long>(rows_.size());
}

bool MemorySource::Bof() {
    return !IsOpen() || bof_;
}

void MemorySource::Skip(long n) {
    if (!IsOpen()) return;
    const auto count = static_cast<long>(rows_.size());
    long target = pos_ + n;
    bof_ = target < 0 || count == 0;
    if (target < 0) target = 0;
    if (target > count) target = count;
    pos_ = target;
}

void MemorySource::GoTop() {
    pos_ = 0;
    bof_ = rows_.empty();
}

long MemorySource::RecNo() {
    return pos_ + 1;
}

long MemorySource::RecCount() {
    return static_cast<long>(rows_.size());
}

int MemorySource::FieldCount() {
    return IsOpen() ? static_cast<int>(names_.size()) : 0;
}

std::string MemorySource::FieldName(int i) {
    if (i < 1 || i > FieldCount()) return {};
    return names_[static_cast<std::size_t>(i - 1)];
}

FieldType MemorySource::GetFieldType(int i) {
    if (i < 1 || i > FieldCount()) return FieldType::Unknown;
    return types_[static_cast<std::size_t>(i - 1)];
}

Value MemorySource::Field(int i) {
    if (i < 1 || i > FieldCount()) return {};
    const auto k = static_cast<std::size_t>(i - 1);
    if (Eof()) return EmptyValueOf(types_[k]);
    const ValueList& row = rows_[static_cast<std::size_t>(pos_)];
    return k < row.size() ? row[k] : EmptyValueOf(types_[k]);
}

void MemorySource::Close() {
    rows_.clear();
    pos_ = 0;
    bof_ = true;
    RecordSource::Close();
}

}  // namespace tp
