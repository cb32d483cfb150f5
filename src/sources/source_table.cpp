#include "sources/source_table.h"

#include <algorithm>
#include <utility>

namespace tp {

TableSource::TableSource(std::string alias) : RecordSource(std::move(alias)) {}

void TableSource::SetFields(std::vector<std::string> names, std::vector<FieldType> types) {
    names_ = UniqueFieldNames(std::move(names));
    types_ = std::move(types);
    types_.resize(names_.size(), FieldType::Unknown);
    bof_ = Records() == 0;
}

bool TableSource::Eof() {
    return !IsOpen() || pos_ >= static_cast<long>(Records());
}

bool TableSource::Bof() {
    return !IsOpen() || bof_;
}

void TableSource::Skip(long n) {
    if (!IsOpen()) return;
    const auto count = static_cast<long>(Records());
    const long target = pos_ + n;
    bof_ = target < 0 || count == 0;
    pos_ = std::clamp(target, 0L, count);
}

void TableSource::GoTop() {
    pos_ = 0;
    bof_ = Records() == 0;
}

long TableSource::RecNo() {
    return pos_ + 1;
}

long TableSource::RecCount() {
    return static_cast<long>(Records());
}

int TableSource::FieldCount() {
    return IsOpen() ? static_cast<int>(names_.size()) : 0;
}

std::string TableSource::FieldName(int i) {
    if (i < 1 || i > FieldCount()) return {};
    return names_[static_cast<std::size_t>(i - 1)];
}

FieldType TableSource::GetFieldType(int i) {
    if (i < 1 || i > FieldCount()) return FieldType::Unknown;
    return types_[static_cast<std::size_t>(i - 1)];
}

Value TableSource::Field(int i) {
    if (i < 1 || i > FieldCount()) return {};
    const auto k = static_cast<std::size_t>(i - 1);
    if (Eof()) return EmptyValueOf(types_[k]);
    const auto index = static_cast<std::size_t>(pos_);
    if (loaded_ != index) {
        Load(index);
        loaded_ = index;
    }
    return RecordField(k);
}

void TableSource::Close() {
    Release();
    pos_ = 0;
    bof_ = true;
    loaded_ = kNone;
    RecordSource::Close();
}

}  // namespace tp
