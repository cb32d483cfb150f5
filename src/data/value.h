#pragma once
// The data/ area: values, pictures ("999,999.99"), memo lines. It may use: session, core. The map
// of all areas is docs/architecture.md.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/export.h"
#include "core/numtext.h"

namespace tp {

// A calendar date; the all-zero date is the empty date.
struct TP_EXPORT Date {
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;

    bool IsEmpty() const { return nYear == 0 && nMonth == 0 && nDay == 0; }
    friend bool operator==(const Date&, const Date&) = default;
};

class Value;
using ValueList = std::vector<Value>;
// A stored piece of code held as a value; its text form is "{|| ... }".
using ValueBlock = std::function<Value()>;

// What callbacks and record sources give: nothing, a text (ANSI bytes), a number, a date, a flag,
// a list, an object (known by its class name) or a block of code.
class TP_EXPORT Value {
  public:
    enum class Kind { None, Text, Number, Date, Flag, List, Object, Block };

    Value() = default;
    Value(std::string text);
    Value(const char* text);
    Value(std::string_view text);
    // Any integer is a number; bool and char are not (a flag, a character).
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) Value(I n)
        : kind_(Kind::Number), data_(static_cast<double>(n)) {}
    Value(double n);
    // Only a real bool makes a flag: pointers and callables must not turn into one.
    template <class B>
    requires std::same_as<B, bool> Value(B flag) : kind_(Kind::Flag), data_(bool{flag}) {}
    Value(Date date);
    Value(ValueList list);
    Value(ValueBlock block);

    // A number shown with a fixed count of decimals (a numeric field read as "1.50" keeps its
    // two decimals when printed without a picture). decimals < 0: shortest text.
    static Value Number(double n, int decimals);
    // A text long enough to be printed over several report lines (a memo field).
    static Value LongText(std::string text);
    static Value Object(std::string className);

    Kind GetKind() const { return kind_; }
    bool IsNone() const { return kind_ == Kind::None; }
    bool IsText() const { return kind_ == Kind::Text; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsDate() const { return kind_ == Kind::Date; }
    bool IsFlag() const { return kind_ == Kind::Flag; }
    bool IsList() const { return kind_ == Kind::List; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsBlock() const { return kind_ == Kind::Block; }
    // A text marked as long text by LongText() or by the record source that read it.
    bool IsLongText() const { return kind_ == Kind::Text && longText_; }

    // The payload of each kind; a value of another kind gives the empty payload
    // ("", 0, the empty date, false, the empty list, no block).
    const std::string& AsText() const;
    double AsNumber() const;
    int Decimals() const { return decimals_; }  // -1 when not fixed
    Date AsDate() const;
    bool AsFlag() const;
    const ValueList& AsList() const;
    const std::string& ObjectName() const;  // the class name of an object value
    const ValueBlock& AsBlock() const;

    // Calls a block and gives its result; any other value gives itself.
    Value Eval() const;

    // Same kind and same payload; blocks are never equal to each other.
    friend TP_EXPORT bool operator==(const Value& a, const Value& b);

  private:
    Kind kind_ = Kind::None;
    bool longText_ = false;
    int decimals_ = -1;
    std::variant<std::monostate, std::string, double, Date, bool, ValueList, ValueBlock> data_;
};

// Empty: unset, 0, false, the empty date, an empty list or a text of blanks only.
TP_EXPORT bool IsEmpty(const Value& v);

// The text a value prints as without a picture: a text unchanged; a number in decimal without
// blanks (integers without ".0"); a date in the current date format; a flag ".T." / ".F.";
// a block "{|| ... }"; a list "{ ... }"; an object "Object"; nothing "".
TP_EXPORT std::string ToText(const Value& v);

// The decimal text of a number without blanks: decimals >= 0 gives exactly that many decimals
// (rounded half away from zero), decimals < 0 the shortest text that reads back as the same
// number, integers without a decimal point.
TP_EXPORT std::string NumberText(double n, int decimals = -1);

// The current date format, made of YYYY or YY, MM and DD and literal characters;
// "MM/DD/YY" until changed. An empty date prints as the format with blanks for its digits.
TP_EXPORT const std::string& DateFormat();
TP_EXPORT void SetDateFormat(std::string format);
TP_EXPORT std::string DateText(const Date& d);

}  // namespace tp
