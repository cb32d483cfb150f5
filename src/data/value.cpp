#include "data/value.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "session/session_p.h"

namespace tp {

namespace {

const std::string kEmptyText;
const ValueList kEmptyList;
const ValueBlock kNoBlock;

const std::string kDefaultDateFormat = "MM/DD/YY";

const std::string& CurrentDateFormat() {
    const std::string& format = TheSession().dateFormat;
    return format.empty() ? kDefaultDateFormat : format;
}

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Writes n as `digits` digits with leading zeros (the last ones when it has more).
void PutDigits(std::string& out, int n, int digits) {
    std::string text = std::to_string(n < 0 ? -n : n);
    if (text.size() < static_cast<std::size_t>(digits)) {
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    }
    out += text.substr(text.size() - static_cast<std::size_t>(digits));
}

}  // namespace

Value::Value(std::string text) : kind_(Kind::Text), data_(std::move(text)) {}
Value::Value(const char* text) : kind_(Kind::Text), data_(std::string(text ? text : "")) {}
Value::Value(std::string_view text) : kind_(Kind::Text), data_(std::string(text)) {}
Value::Value(double n) : kind_(Kind::Number), data_(n) {}
Value::Value(Date date) : kind_(Kind::Date), data_(date) {}
Value::Value(ValueList list) : kind_(Kind::List), data_(std::move(list)) {}
Value::Value(ValueBlock block) : kind_(Kind::Block), data_(std::move(block)) {}

Value Value::Number(double n, int decimals) {
    Value v(n);
    v.decimals_ = decimals < 0 ? -1 : decimals;
    return v;
}

Value Value::LongText(std::string text) {
    Value v(std::move(text));
    v.longText_ = true;
    return v;
}

Value Value::Object(std::string className) {
    Value v(std::move(className));
    v.kind_ = Kind::Object;
    return v;
}

const std::string& Value::AsText() const {
    return kind_ == Kind::Text ? std::get<std::string>(data_) : kEmptyText;
}

double Value::AsNumber() const {
    return kind_ == Kind::Number ? std::get<double>(data_) : 0.0;
}

Date Value::AsDate() const {
    return kind_ == Kind::Date ? std::get<Date>(data_) : Date{};
}

bool Value::AsFlag() const {
    return kind_ == Kind::Flag && std::get<bool>(data_);
}

const ValueList& Value::AsList() const {
    return kind_ == Kind::List ? std::get<ValueList>(data_) : kEmptyList;
}

const std::string& Value::ObjectName() const {
    return kind_ == Kind::Object ? std::get<std::string>(data_) : kEmptyText;
}

const ValueBlock& Value::AsBlock() const {
    return kind_ == Kind::Block ? std::get<ValueBlock>(data_) : kNoBlock;
}

Value Value::Eval() const {
    if (kind_ != Kind::Block) return *this;
    const auto& block = std::get<ValueBlock>(data_);
    return block ? block() : Value();
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Value::Kind::None:
            return true;
        case Value::Kind::Block:
            return false;
        case Value::Kind::Number:
            return a.AsNumber() == b.AsNumber();
        default:
            return a.data_ == b.data_;
    }
}

bool IsEmpty(const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::None:
            return true;
        case Value::Kind::Text:
            for (char c : v.AsText()) {
                if (!IsBlankChar(c)) return false;
            }
            return true;
        case Value::Kind::Number:
            return v.AsNumber() == 0.0;
        case Value::Kind::Date:
            return v.AsDate().IsEmpty();
        case Value::Kind::Flag:
            return !v.AsFlag();
        case Value::Kind::List:
            return v.AsList().empty();
        case Value::Kind::Object:
        case Value::Kind::Block:
            return false;
    }
    return false;
}

std::string NumberText(double n, int decimals) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n < 0 ? "-Infinity" : "Infinity";
    if (decimals >= 0) return RoundedText(n, decimals);
    if (n == 0.0) return "0";  // also -0.0
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string ToText(const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::None:
            return {};
        case Value::Kind::Text:
            return v.AsText();
        case Value::Kind::Number:
            return NumberText(v.AsNumber(), v.Decimals());
        case Value::Kind::Date:
            return DateText(v.AsDate());
        case Value::Kind::Flag:
            return v.AsFlag() ? ".T." : ".F.";
        case Value::Kind::List:
            return "{ ... }";
        case Value::Kind::Object:
            return "Object";
        case Value::Kind::Block:
            return "{|| ... }";
    }
    return {};
}

const std::string& DateFormat() {
    return CurrentDateFormat();
}

void SetDateFormat(std::string format) {
    TheSession().dateFormat = std::move(format);
}

std::string DateText(const Date& d) {
    const std::string& format = CurrentDateFormat();
    std::string out;
    bool empty = d.IsEmpty();
    auto put = [&](int n, int digits) {
        if (empty) {
            out.append(static_cast<std::size_t>(digits), ' ');
        } else {
            PutDigits(out, n, digits);
        }
    };
    for (std::size_t i = 0; i < format.size();) {
        std::string_view rest(format.data() + i, format.size() - i);
        if (rest.starts_with("YYYY")) {
            put(d.nYear, 4);
            i += 4;
        } else if (rest.starts_with("YY")) {
            put(d.nYear, 2);
            i += 2;
        } else if (rest.starts_with("MM")) {
            put(d.nMonth, 2);
            i += 2;
        } else if (rest.starts_with("DD")) {
            put(d.nDay, 2);
            i += 2;
        } else {
            out += format[i];
            ++i;
        }
    }
    return out;
}

}  // namespace tp
