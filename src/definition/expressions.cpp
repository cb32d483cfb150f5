#include <locale.h>

#include <QString>
#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <lua.hpp>
#include <set>

#include "core/numtext.h"
#include "core/text.h"
#include "data/picture.h"
#include "definition/definition.h"
#include "definition/expressions_p.h"

namespace tp::report {

namespace {

// ------------------------------------------------------------------------------------------------
// Names: which names of an expression are free, and where they stand.

struct Token {
    enum Kind { Name, Other, Literal } kind;
    std::string text;
    size_t at;
};

const std::set<std::string>& Keywords() {
    static const std::set<std::string> words = {
        "and",      "break",  "do",   "else", "elseif", "end",  "false", "for",
        "function", "goto",   "if",   "in",   "local",  "nil",  "not",   "or",
        "repeat",   "return", "then", "true", "until",  "while"};
    return words;
}

// The length of a long bracket's opening "[==[" at `at`, and its level; 0 when there is none.
size_t LongBracket(std::string_view s, size_t at, size_t& level) {
    if (at >= s.size() || s[at] != '[') return 0;
    size_t i = at + 1;
    while (i < s.size() && s[i] == '=') ++i;
    if (i >= s.size() || s[i] != '[') return 0;
    level = i - at - 1;
    return i - at + 1;
}

size_t LongEnd(std::string_view s, size_t from, size_t level) {
    const std::string close = "]" + std::string(level, '=') + "]";
    const size_t end = s.find(close, from);
    return end == std::string_view::npos ? s.size() : end + close.size();
}

std::vector<Token> Tokens(std::string_view s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            size_t level = 0;
            if (const size_t open = LongBracket(s, i + 2, level)) {
                i = LongEnd(s, i + 2 + open, level);
            } else {
                const size_t eol = s.find('\n', i);
                i = eol == std::string_view::npos ? s.size() : eol;
            }
        } else if (c == '"' || c == '\'') {
            const size_t from = i++;
            while (i < s.size() && s[i] != c && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
            i = std::min(i + 1, s.size());
            tokens.push_back({Token::Literal, std::string(s.substr(from, i - from)), from});
        } else if (size_t level = 0, open = LongBracket(s, i, level); open) {
            const size_t from = i;
            i = LongEnd(s, i + open, level);
            tokens.push_back({Token::Literal, std::string(s.substr(from, i - from)), from});
        } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
            const size_t from = i;
            while (i < s.size() &&
                   (IsLetterOrDigit(s[i]) || s[i] == '.' || s[i] == '_' ||
                    ((s[i] == '+' || s[i] == '-') &&
                     (s[i - 1] == 'e' || s[i - 1] == 'E' || s[i - 1] == 'p' || s[i - 1] == 'P'))))
                ++i;
            tokens.push_back({Token::Literal, std::string(s.substr(from, i - from)), from});
        } else if (IsLetter(c) || c == '_') {
            const size_t from = i;
            while (i < s.size() && (IsLetterOrDigit(s[i]) || s[i] == '_')) ++i;
            tokens.push_back({Token::Name, std::string(s.substr(from, i - from)), from});
        } else {
            static const std::array<std::string_view, 11> kLong = {
                "...", "..", "==", "~=", "<=", ">=", "::", "//", "<<", ">>", "->"};
            size_t n = 1;
            for (std::string_view op : kLong)
                if (s.substr(i, op.size()) == op) {
                    n = op.size();
                    break;
                }
            tokens.push_back({Token::Other, std::string(s.substr(i, n)), i});
            i += n;
        }
    }
    return tokens;
}

// A name the expression reads from outside itself, and the member read of it ("total.Amount").
struct FreeName {
    std::string name;
    size_t at;
    std::string member;  // "" when none follows
    size_t memberAt = 0;
    std::string submember;  // group.total.X: "X"
    size_t submemberAt = 0;
};

std::vector<FreeName> FreeNames(std::string_view text) {
    const std::vector<Token> t = Tokens(text);
    std::set<std::string> locals;
    std::vector<FreeName> names;
    auto is = [&](size_t i, std::string_view s) {
        return i < t.size() && t[i].kind != Token::Literal && t[i].text == s;
    };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Token::Name) continue;
        const std::string& name = t[i].text;
        if (name == "local" || name == "for") {
            for (size_t j = i + 1; j < t.size() && t[j].kind == Token::Name && t[j].text != "in";
                 j += 2) {
                locals.insert(t[j].text);
                if (!is(j + 1, ",")) break;
            }
            continue;
        }
        if (name == "function") {
            size_t j = i + 1;
            while (j < t.size() && !is(j, "(")) ++j;
            for (++j; j < t.size() && !is(j, ")"); ++j)
                if (t[j].kind == Token::Name) locals.insert(t[j].text);
            continue;
        }
        if (Keywords().count(name)) continue;
        if (i > 0 && (is(i - 1, ".") || is(i - 1, ":"))) continue;                    // a member
        if (is(i + 1, "=") && i > 0 && (is(i - 1, "{") || is(i - 1, ","))) continue;  // a key
        if (locals.count(name)) continue;
        FreeName free{name, t[i].at, {}, 0, {}, 0};
        if (is(i + 1, ".") && i + 2 < t.size() && t[i + 2].kind == Token::Name) {
            free.member = t[i + 2].text;
            free.memberAt = t[i + 2].at;
            if (is(i + 3, ".") && i + 4 < t.size() && t[i + 4].kind == Token::Name) {
                free.submember = t[i + 4].text;
                free.submemberAt = t[i + 4].at;
            }
        }
        names.push_back(std::move(free));
    }
    return names;
}

// ------------------------------------------------------------------------------------------------
// Values between the report and Lua.

// Whole numbers as Lua integers, so that "Qty " .. Qty reads "Qty 3", not "Qty 3.0".
constexpr double kExactInteger = 9007199254740992.0;  // 2^53

void Push(lua_State* L, const Value& v) {
    switch (v.GetKind()) {
        case Value::Kind::None:
            lua_pushnil(L);
            return;
        case Value::Kind::Text:
            lua_pushlstring(L, v.AsText().data(), v.AsText().size());
            return;
        case Value::Kind::Number: {
            const double n = v.AsNumber();
            if (n == std::trunc(n) && std::fabs(n) < kExactInteger)
                lua_pushinteger(L, static_cast<lua_Integer>(n));
            else
                lua_pushnumber(L, n);
            return;
        }
        case Value::Kind::Flag:
            lua_pushboolean(L, v.AsFlag());
            return;
        case Value::Kind::Date: {
            const Date d = v.AsDate();
            if (d.IsEmpty()) {
                lua_pushnil(L);
                return;
            }
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.nYear, d.nMonth, d.nDay);
            lua_pushstring(L, text);
            return;
        }
        default: {
            const std::string text = ToText(v);
            lua_pushlstring(L, text.data(), text.size());
        }
    }
}

// The value at `index`; a table or a function is no value a report prints (`what` unset).
Value ValueAt(lua_State* L, int index, bool* unprintable = nullptr) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TNONE:
            return Value();
        case LUA_TBOOLEAN:
            return Value(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, index))
                return Value(static_cast<long long>(lua_tointeger(L, index)));
            return Value(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            return Value(std::string(s, n));
        }
        default:
            if (unprintable) *unprintable = true;
            return Value();
    }
}

// The report's functions say what is wrong by throwing LuaRaise, never by raising a Lua error
// themselves: Lua's error unwinds with longjmp, which would skip the destructors of the texts a
// function holds. Guarded raises it once the function's objects are gone.
struct LuaRaise {
    std::string message;
};

[[noreturn]] void Raise(std::string message) {
    throw LuaRaise{std::move(message)};
}

template <lua_CFunction Body>
int Guarded(lua_State* L) {
    char message[512];
    std::size_t length = 0;
    auto keep = [&](std::string_view text) {
        length = std::min(text.size(), sizeof message);
        std::memcpy(message, text.data(), length);
    };
    try {
        return Body(L);
    } catch (const LuaRaise& e) {
        keep(e.message);
    } catch (const std::exception& e) {
        keep(e.what());
    }
    lua_pushlstring(L, message, length);
    return lua_error(L);
}

lua_Integer CheckInteger(lua_State* L, int index) {
    int isInteger = 0;
    const lua_Integer n = lua_tointegerx(L, index, &isInteger);
    if (!isInteger)
        Raise("argument " + std::to_string(index) + " must be a whole number, not " +
              (lua_isnoneornil(L, index) ? std::string("nothing") : luaL_typename(L, index)));
    return n;
}

lua_Integer OptInteger(lua_State* L, int index, lua_Integer fallback) {
    return lua_isnoneornil(L, index) ? fallback : CheckInteger(L, index);
}

lua_Number CheckNumber(lua_State* L, int index) {
    int isNumber = 0;
    const lua_Number n = lua_tonumberx(L, index, &isNumber);
    if (!isNumber)
        Raise("argument " + std::to_string(index) + " must be a number, not " +
              (lua_isnoneornil(L, index) ? std::string("nothing") : luaL_typename(L, index)));
    return n;
}

std::string TextArg(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {};
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        return ExpressionText(ValueAt(L, index));
    return ExpressionText(ValueAt(L, index));
}

void PushText(lua_State* L, const std::string& s) {
    lua_pushlstring(L, s.data(), s.size());
}

// ------------------------------------------------------------------------------------------------
// Dates as ISO texts ("2026-03-31"): days counted from 1970-01-01.

long DaysFromCivil(long y, long m, long d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::array<long, 3> CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp + (mp < 10 ? 3 : -9);
    return {y + (m <= 2), m, d};
}

std::string IsoDate(long y, long m, long d) {
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
    return text;
}

// The date of argument `index` ("2026-03-31", or a text beginning so); raises a Lua error
// naming `function` when it is none.
std::array<long, 3> DateArg(lua_State* L, int index, const char* function) {
    size_t n = 0;
    const char* s = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &n) : nullptr;
    long y = 0, m = 0, d = 0;
    if (!s || n < 10 || std::sscanf(s, "%4ld-%2ld-%2ld", &y, &m, &d) != 3 || m < 1 || m > 12 ||
        d < 1 || d > 31 || s[4] != '-' || s[7] != '-')
        Raise(std::string(function) + ": \"" + (s ? s : luaL_typename(L, index)) +
              "\" is no date as YYYY-MM-DD");
    return {y, m, d};
}

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return IsoDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// "DD.MM.YYYY", "D/M/YY", "YYYY-MM-DD": DD and D the day, MM and M the month, YYYY and YY the
// year; everything else as it is.
std::string FormatDate(long y, long m, long d, std::string_view format) {
    std::string out;
    char buffer[16];
    for (size_t i = 0; i < format.size();) {
        auto take = [&](std::string_view token) {
            if (format.substr(i, token.size()) != token) return false;
            i += token.size();
            return true;
        };
        if (take("YYYY")) {
            std::snprintf(buffer, sizeof buffer, "%04ld", y);
        } else if (take("YY")) {
            std::snprintf(buffer, sizeof buffer, "%02ld", y % 100);
        } else if (take("MM")) {
            std::snprintf(buffer, sizeof buffer, "%02ld", m);
        } else if (take("M")) {
            std::snprintf(buffer, sizeof buffer, "%ld", m);
        } else if (take("DD")) {
            std::snprintf(buffer, sizeof buffer, "%02ld", d);
        } else if (take("D")) {
            std::snprintf(buffer, sizeof buffer, "%ld", d);
        } else {
            out += format[i++];
            continue;
        }
        out += buffer;
    }
    return out;
}

// ------------------------------------------------------------------------------------------------
// The functions expressions call.

std::string CaseOf(const std::string& s, bool upper) {
    const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    const QByteArray out = (upper ? q.toUpper() : q.toLower()).toUtf8();
    return std::string(out.constData(), static_cast<size_t>(out.size()));
}

int FnUpper(lua_State* L) {
    PushText(L, CaseOf(TextArg(L, 1), true));
    return 1;
}
int FnLower(lua_State* L) {
    PushText(L, CaseOf(TextArg(L, 1), false));
    return 1;
}
int FnTrim(lua_State* L) {
    PushText(L, Trim(TextArg(L, 1), " \t\r\n"));
    return 1;
}
int FnLen(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(CharCount(TextArg(L, 1))));
    return 1;
}
// Characters [from, from + count) of a text, counted from 1.
std::string Chars(const std::string& s, long from, long count) {
    const long total = static_cast<long>(CharCount(s));
    from = std::max(from, 1L);
    if (from > total || count <= 0) return {};
    count = std::min(count, total - from + 1);
    const size_t a = CharOffset(s, static_cast<size_t>(from - 1));
    const size_t b = CharOffset(s, static_cast<size_t>(from - 1 + count));
    return s.substr(a, b - a);
}
int FnLeft(lua_State* L) {
    PushText(L, Chars(TextArg(L, 1), 1, static_cast<long>(CheckInteger(L, 2))));
    return 1;
}
int FnRight(lua_State* L) {
    const std::string s = TextArg(L, 1);
    const long n = static_cast<long>(CheckInteger(L, 2));
    const long total = static_cast<long>(CharCount(s));
    PushText(L, Chars(s, total - n + 1, n));
    return 1;
}
int FnSubstr(lua_State* L) {
    const std::string s = TextArg(L, 1);
    const long from = static_cast<long>(CheckInteger(L, 2));
    const long count = static_cast<long>(OptInteger(L, 3, static_cast<lua_Integer>(s.size())));
    PushText(L, Chars(s, from, count));
    return 1;
}
int FnReplace(lua_State* L) {
    std::string s = TextArg(L, 1);
    const std::string from = TextArg(L, 2), to = TextArg(L, 3);
    if (!from.empty())
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    PushText(L, s);
    return 1;
}
int FnContains(lua_State* L) {
    lua_pushboolean(L, TextArg(L, 1).find(TextArg(L, 2)) != std::string::npos);
    return 1;
}
int FnStartsWith(lua_State* L) {
    lua_pushboolean(L, TextArg(L, 1).starts_with(TextArg(L, 2)));
    return 1;
}
int FnEndsWith(lua_State* L) {
    lua_pushboolean(L, TextArg(L, 1).ends_with(TextArg(L, 2)));
    return 1;
}
int Pad(lua_State* L, bool left) {
    std::string s = TextArg(L, 1);
    const long width = static_cast<long>(CheckInteger(L, 2));
    const std::string fill = lua_isnoneornil(L, 3) ? std::string(" ") : TextArg(L, 3);
    if (fill.empty() || width > 10000) Raise("pad: a fill of one character, a width up to 10000");
    const long missing = width - static_cast<long>(CharCount(s));
    std::string pad;
    for (long i = 0; i < missing; ++i) pad += Chars(fill, 1, 1);
    PushText(L, left ? pad + s : s + pad);
    return 1;
}
int FnPadLeft(lua_State* L) {
    return Pad(L, true);
}
int FnPadRight(lua_State* L) {
    return Pad(L, false);
}
int FnFormat(lua_State* L) {
    PushText(L, Transform(ValueAt(L, 1), TextArg(L, 2)));
    return 1;
}
int FnText(lua_State* L) {
    PushText(L, ExpressionText(ValueAt(L, 1)));
    return 1;
}
// A number from a number or a text of one ("12.50", " -3 "); `default` (0) for nothing or blanks;
// nil for a text that is no number.
int FnNum(lua_State* L) {
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushvalue(L, 1);
        return 1;
    }
    const std::string s = Trim(TextArg(L, 1), " \t");
    if (s.empty()) {
        if (lua_isnoneornil(L, 2))
            lua_pushinteger(L, 0);
        else
            lua_pushvalue(L, 2);
        return 1;
    }
    char* end = nullptr;
    const double n = ReadNumber(s);
    (void)end;
    const bool numeric = s.find_first_not_of("+-0123456789.eE") == std::string::npos &&
                         s.find_first_of("0123456789") != std::string::npos;
    if (!numeric) {
        lua_pushnil(L);
        return 1;
    }
    Push(L, Value(n));
    return 1;
}
int FnRound(lua_State* L) {
    const double x = CheckNumber(L, 1);
    const int decimals = static_cast<int>(OptInteger(L, 2, 0));
    const double scale = std::pow(10.0, std::clamp(decimals, -15, 15));
    const double rounded = std::round(x * scale) / scale;
    Push(L, Value(rounded));
    return 1;
}
int FnIif(lua_State* L) {
    lua_pushvalue(L, lua_toboolean(L, 1) ? 2 : 3);
    return 1;
}
bool IsBlankAt(lua_State* L, int index) {
    return lua_isnoneornil(L, index) ||
           (lua_type(L, index) == LUA_TSTRING && Trim(lua_tostring(L, index), " \t").empty());
}
int FnEmpty(lua_State* L) {
    lua_pushboolean(L, IsBlankAt(L, 1));
    return 1;
}
int FnCoalesce(lua_State* L) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i)
        if (!IsBlankAt(L, i)) {
            lua_pushvalue(L, i);
            return 1;
        }
    lua_pushnil(L);
    return 1;
}
int FnYear(lua_State* L) {
    lua_pushinteger(L, DateArg(L, 1, "year")[0]);
    return 1;
}
int FnMonth(lua_State* L) {
    lua_pushinteger(L, DateArg(L, 1, "month")[1]);
    return 1;
}
int FnDay(lua_State* L) {
    lua_pushinteger(L, DateArg(L, 1, "day")[2]);
    return 1;
}
int FnDate(lua_State* L) {
    const long y = static_cast<long>(CheckInteger(L, 1));
    const long m = static_cast<long>(CheckInteger(L, 2));
    const long d = static_cast<long>(CheckInteger(L, 3));
    const auto civil = CivilFromDays(DaysFromCivil(y, m, d));
    PushText(L, IsoDate(civil[0], civil[1], civil[2]));
    return 1;
}
int FnToday(lua_State* L) {
    PushText(L, Today());
    return 1;
}
int FnAddDays(lua_State* L) {
    const auto d = DateArg(L, 1, "add_days");
    const auto civil =
        CivilFromDays(DaysFromCivil(d[0], d[1], d[2]) + static_cast<long>(CheckInteger(L, 2)));
    PushText(L, IsoDate(civil[0], civil[1], civil[2]));
    return 1;
}
int FnDaysBetween(lua_State* L) {
    const auto a = DateArg(L, 1, "days_between");
    const auto b = DateArg(L, 2, "days_between");
    lua_pushinteger(L, DaysFromCivil(b[0], b[1], b[2]) - DaysFromCivil(a[0], a[1], a[2]));
    return 1;
}
int FnWeekday(lua_State* L) {
    const auto d = DateArg(L, 1, "weekday");
    const long days = DaysFromCivil(d[0], d[1], d[2]);
    lua_pushinteger(L, ((days % 7 + 7) % 7 + 3) % 7 + 1);  // 1970-01-01 was a Thursday: 1 Monday
    return 1;
}
int FnFormatDate(lua_State* L) {
    const auto d = DateArg(L, 1, "format_date");
    PushText(L, FormatDate(d[0], d[1], d[2], TextArg(L, 2)));
    return 1;
}

struct Function {
    const char* name;
    lua_CFunction fn;
};
constexpr Function kFunctions[] = {
    {"upper", Guarded<FnUpper>},
    {"lower", Guarded<FnLower>},
    {"trim", Guarded<FnTrim>},
    {"len", Guarded<FnLen>},
    {"left", Guarded<FnLeft>},
    {"right", Guarded<FnRight>},
    {"substr", Guarded<FnSubstr>},
    {"replace", Guarded<FnReplace>},
    {"contains", Guarded<FnContains>},
    {"starts_with", Guarded<FnStartsWith>},
    {"ends_with", Guarded<FnEndsWith>},
    {"pad_left", Guarded<FnPadLeft>},
    {"pad_right", Guarded<FnPadRight>},
    {"format", Guarded<FnFormat>},
    {"text", Guarded<FnText>},
    {"num", Guarded<FnNum>},
    {"round", Guarded<FnRound>},
    {"iif", Guarded<FnIif>},
    {"empty", Guarded<FnEmpty>},
    {"coalesce", Guarded<FnCoalesce>},
    {"year", Guarded<FnYear>},
    {"month", Guarded<FnMonth>},
    {"day", Guarded<FnDay>},
    {"date", Guarded<FnDate>},
    {"today", Guarded<FnToday>},
    {"add_days", Guarded<FnAddDays>},
    {"days_between", Guarded<FnDaysBetween>},
    {"weekday", Guarded<FnWeekday>},
    {"format_date", Guarded<FnFormatDate>},
};

// Lua matches its patterns in C, where no step is counted and no clock looked at: a pattern
// that backtracks ("a.-.-.-b" over a long text) could run for hours. The work a match may take
// is bounded before it starts: every place it may start at, times what each repeated item may
// try (any length of the text for *, + and -, a balance and a back reference; two for ?), times
// the pattern's length; a plain search, the text's length times the searched text's.
constexpr double kMostPatternWork = 1e8;

// Past the set "[...]" that begins at `i` (a ']' first in it is one of its characters).
size_t PastSet(std::string_view p, size_t i) {
    ++i;
    if (i < p.size() && p[i] == '^') ++i;
    do {
        i += i < p.size() && p[i] == '%' ? 2 : 1;
    } while (i < p.size() && p[i] != ']');
    return i + 1;
}

double PatternWork(std::string_view pattern, double length, bool plain) {
    if (plain) return (length + 1) * std::max<double>(1, static_cast<double>(pattern.size()));
    double work = length + 1;
    size_t i = 0;
    if (pattern.starts_with('^')) {
        work = 1;
        i = 1;
    }
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '(' || c == ')') {
            ++i;
            continue;
        }
        if (c == '%' && i + 1 < pattern.size()) {
            const char k = pattern[i + 1];
            if (k == 'b' || (k >= '0' && k <= '9')) {  // a balance %bxy, a back reference
                work *= length + 1;
                i += k == 'b' ? 4 : 2;
                continue;
            }
            if (k == 'f') {  // a frontier %f[set] takes no repetition
                i = PastSet(pattern, i + 2);
                continue;
            }
            i += 2;
        } else if (c == '[') {
            i = PastSet(pattern, i);
        } else {
            ++i;
        }
        if (i < pattern.size()) {
            const char q = pattern[i];
            if (q == '*' || q == '+' || q == '-') {
                work *= length + 1;
                ++i;
            } else if (q == '?') {
                work *= 2;
                ++i;
            }
        }
    }
    // Each place tried compares up to every item of the pattern.
    return work * std::max<double>(1, static_cast<double>(pattern.size()));
}

// string.find, match, gmatch and gsub, refusing a match that may take too long, then Lua's own
// (the first upvalue).
int BoundedMatch(lua_State* L) {
    size_t length = 0, patternLength = 0;
    luaL_checklstring(L, 1, &length);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const bool plain = lua_toboolean(L, lua_upvalueindex(2)) && lua_toboolean(L, 4);
    if (PatternWork({pattern, patternLength}, static_cast<double>(length), plain) >
        kMostPatternWork) {
        // Lua's error jumps past this frame: what it says is a string of the state.
        lua_pushlstring(L, pattern, std::min<size_t>(patternLength, 40));
        return luaL_error(L,
                          "the pattern \"%s\" may take too long to match in a text of %d "
                          "characters",
                          lua_tostring(L, -1), static_cast<int>(length));
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Lua's own that stay: what computes, nothing that reaches outside the state.
constexpr const char* kLuaKept[] = {"math",   "string", "utf8",   "table",   "tostring", "tonumber",
                                    "type",   "select", "pairs",  "ipairs",  "next",     "error",
                                    "assert", "rawget", "rawlen", "rawequal"};
// Names the report gives: its tables and the values handed to every evaluation.
constexpr const char* kReportTables[] = {"total", "group", "param", "field"};
constexpr const char* kPage = "page";
constexpr const char* kRecord = "record";

bool IsKnownFunction(const std::string& name) {
    for (const Function& f : kFunctions)
        if (name == f.name) return true;
    for (const char* kept : kLuaKept)
        if (name == kept) return true;
    for (const char* table : kReportTables)
        if (name == table) return true;
    return false;
}

std::string Listed(const std::vector<std::string>& names) {
    std::string out;
    size_t shown = 0;
    for (const auto& n : names) {
        if (shown == 12) {
            out += ", ...";
            break;
        }
        out += (out.empty() ? "" : ", ") + n;
        ++shown;
    }
    return out.empty() ? "none" : out;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The field a name reads: its exact name first, else one that differs in letter case only.
int FieldIndex(const std::vector<std::string>& fields, const std::string& name) {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == name) return static_cast<int>(i) + 1;
    for (size_t i = 0; i < fields.size(); ++i)
        if (Lower(fields[i]) == Lower(name)) return static_cast<int>(i) + 1;
    return 0;
}

// Lua formats numbers with the C library, which follows the locale's decimal separator: every
// evaluation runs under the C locale, so "1.5" never reads "1,5".
class CLocale {
  public:
    CLocale() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
        previous_ = uselocale(c);
    }
    ~CLocale() { uselocale(previous_); }

  private:
    locale_t previous_;
};

}  // namespace

std::string FormatDateText(long year, long month, long day, std::string_view format) {
    return FormatDate(year, month, day, format);
}

std::string ExpressionText(const Value& v) {
    if (v.IsNone()) return {};
    if (v.IsFlag()) return v.AsFlag() ? "true" : "false";
    if (v.IsNumber()) return NumberText(v.AsNumber(), v.Decimals());
    return ToText(v);
}

// ------------------------------------------------------------------------------------------------

struct ExpressionEngine::Compiled {
    std::string text;
    std::string path;
    long line = 0;
    long column = 0;
    int ref = LUA_NOREF;
    // What each argument is: a field's position, or one of the report's values.
    enum class Arg { Field, Page, Record };
    std::vector<std::pair<Arg, int>> args;
};

struct EngineAccess {
    static ExpressionEngine* Of(lua_State* L) {
        return *static_cast<ExpressionEngine**>(lua_getextraspace(L));
    }
    static ExpressionScope* Scope(lua_State* L) {
        ExpressionEngine* e = Of(L);
        if (!e->scope_) Raise("the report's values are not there yet");
        return e->scope_;
    }
    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
        auto* e = static_cast<ExpressionEngine*>(ud);
        const size_t old = ptr ? osize : 0;
        if (nsize == 0) {
            e->bytes_ -= old;
            std::free(ptr);
            return nullptr;
        }
        if (nsize > old && e->bytes_ - old + nsize > ExpressionEngine::kMaxBytes) return nullptr;
        void* fresh = std::realloc(ptr, nsize);
        if (fresh) e->bytes_ = e->bytes_ - old + nsize;
        return fresh;
    }
    static void Hook(lua_State* L, lua_Debug*) {
        ExpressionEngine* e = Of(L);
        e->steps_ += 1000;
        if (e->steps_ > ExpressionEngine::kMaxSteps)
            luaL_error(L, "it ran for more than %d steps and was stopped",
                       static_cast<int>(ExpressionEngine::kMaxSteps));
        if (std::chrono::steady_clock::now() - e->started_ > ExpressionEngine::kMaxTime)
            luaL_error(L, "it ran for more than %d ms and was stopped",
                       static_cast<int>(ExpressionEngine::kMaxTime.count()));
    }
    static int Total(lua_State* L) {
        Push(L, Scope(L)->Total(TextArg(L, 2)));
        return 1;
    }
    static int GroupTotal(lua_State* L) {
        Push(L, Scope(L)->GroupTotal(TextArg(L, 2)));
        return 1;
    }
    static int Group(lua_State* L) {
        const std::string key = TextArg(L, 2);
        ExpressionScope* s = Scope(L);
        if (key == "value")
            Push(L, s->GroupValue());
        else if (key == "page")
            Push(L, s->GroupPage());
        else if (key == "pages")
            Push(L, s->GroupPages());
        else if (key == "count")
            Push(L, s->GroupCount());
        else if (key == "total")
            lua_getfield(L, LUA_REGISTRYINDEX, "tp.grouptotal");
        else
            lua_pushnil(L);
        return 1;
    }
    static int Param(lua_State* L) {
        Push(L, Scope(L)->Parameter(TextArg(L, 2)));
        return 1;
    }
    static int Field(lua_State* L) {
        const std::string name = TextArg(L, 1);
        ExpressionScope* s = Scope(L);
        const int pos = s->FieldPos(name);
        if (pos == 0) Raise("field(\"" + name + "\"): the source has no such field");
        Push(L, s->Field(pos));
        return 1;
    }
};

namespace {

// A table whose fields the report gives when they are read.
void ReportTable(lua_State* L, lua_CFunction index) {
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, "the report's values cannot be changed");
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

}  // namespace

ExpressionEngine::ExpressionEngine() {
    L_ = lua_newstate(EngineAccess::Alloc, this);
    if (!L_) throw std::bad_alloc();
    *static_cast<ExpressionEngine**>(lua_getextraspace(L_)) = this;
    // Only the libraries that compute: base, string, math, table, utf8. No io, os, package,
    // debug or coroutine.
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},
                                  {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const luaL_Reg& lib : libraries) {
        luaL_requiref(L_, lib.name, lib.func, 1);
        lua_pop(L_, 1);
    }
    // What of the base library reaches outside, loads code or escapes the step budget.
    for (const char* name : {"dofile", "loadfile", "load", "require", "collectgarbage", "print",
                             "pcall", "xpcall", "setmetatable", "getmetatable", "rawset", "warn"}) {
        lua_pushnil(L_);
        lua_setglobal(L_, name);
    }
    lua_getglobal(L_, "string");
    lua_pushnil(L_);
    lua_setfield(L_, -2, "dump");
    // Letter case by Unicode's rules, whatever the locale.
    lua_pushcfunction(L_, Guarded<FnUpper>);
    lua_setfield(L_, -2, "upper");
    lua_pushcfunction(L_, Guarded<FnLower>);
    lua_setfield(L_, -2, "lower");
    for (const char* name : {"find", "match", "gmatch", "gsub"}) {
        lua_getfield(L_, -1, name);
        lua_pushboolean(L_, std::string_view(name) == "find");  // find's 4th argument: plain
        lua_pushcclosure(L_, BoundedMatch, 2);
        lua_setfield(L_, -2, name);
    }
    lua_pop(L_, 1);
    lua_getglobal(L_, "math");
    lua_pushnil(L_);
    lua_setfield(L_, -2, "randomseed");
    lua_pop(L_, 1);

    for (const Function& f : kFunctions) {
        lua_pushcfunction(L_, f.fn);
        lua_setglobal(L_, f.name);
    }
    ReportTable(L_, Guarded<EngineAccess::Total>);
    lua_setglobal(L_, "total");
    ReportTable(L_, Guarded<EngineAccess::GroupTotal>);
    lua_setfield(L_, LUA_REGISTRYINDEX, "tp.grouptotal");
    ReportTable(L_, Guarded<EngineAccess::Group>);
    lua_setglobal(L_, "group");
    ReportTable(L_, Guarded<EngineAccess::Param>);
    lua_setglobal(L_, "param");
    lua_pushcfunction(L_, Guarded<EngineAccess::Field>);
    lua_setglobal(L_, "field");
    lua_sethook(L_, EngineAccess::Hook, LUA_MASKCOUNT, 1000);
}

ExpressionEngine::~ExpressionEngine() {
    if (L_) lua_close(L_);
}

const std::string& ExpressionEngine::TextOf(int expression) const {
    return compiled_.at(static_cast<size_t>(expression)).text;
}

namespace {

// Lua's message without the chunk's name and line: "expr:1: unexpected symbol near 'x'".
std::string LuaMessage(const char* message) {
    std::string m = message ? message : "unknown error";
    if (m.starts_with("expr:")) {
        const size_t colon = m.find(':', 5);
        if (colon != std::string::npos) m = m.substr(colon + 1);
    }
    return Trim(m, " ");
}

// The column of what a syntax message points at ("near 'then'") in the expression.
long NearColumn(const std::string& text, const std::string& message, long column) {
    const size_t near = message.find("near '");
    if (near == std::string::npos) return column;
    const size_t end = message.find('\'', near + 6);
    if (end == std::string::npos) return column;
    const std::string token = message.substr(near + 6, end - near - 6);
    const size_t at = text.find(token);
    if (token.empty() || at == std::string::npos) return column;
    return column + static_cast<long>(CharCount(std::string_view(text).substr(0, at)));
}

long ColumnAt(const std::string& text, size_t at, long column) {
    return column + static_cast<long>(CharCount(std::string_view(text).substr(0, at)));
}

}  // namespace

std::optional<Failure> ExpressionEngine::SyntaxProblem(const std::string& text,
                                                       const std::string& path, long line,
                                                       long column) {
    if (Trim(text, " \t\r\n").empty())
        return Failure::Parse(path, line, column, "the expression is empty");
    lua_State* L = luaL_newstate();
    const std::string chunk = "return (" + text + "\n)";
    const int status = luaL_loadbufferx(L, chunk.data(), chunk.size(), "=expr", "t");
    std::optional<Failure> problem;
    if (status != LUA_OK) {
        const std::string message = LuaMessage(lua_tostring(L, -1));
        problem = Failure::Parse(path, line, NearColumn(text, message, column),
                                 "the expression \"" + EscapeControls(text) + "\": " + message);
    }
    lua_close(L);
    return problem;
}

int ExpressionEngine::Compile(const std::string& text, const std::string& path, long line,
                              long column, const ExpressionNames& names) {
    if (auto problem = SyntaxProblem(text, path, line, column)) throw DefinitionError(*problem);
    Compiled e;
    e.text = text;
    e.path = path;
    e.line = line;
    e.column = column;
    auto refuse = [&](size_t at, const std::string& why) {
        throw DefinitionError(
            Failure::Parse(path, line, ColumnAt(text, at, column),
                           "the expression \"" + EscapeControls(text) + "\": " + why));
    };
    std::vector<std::string> arguments;
    // A field named by a path (a JSON file's "customer.name") is read as written, member dots
    // and all: the chunk reads it as a local of its own.
    struct Replaced {
        size_t from, to;
        std::string local;
    };
    std::vector<Replaced> replaced;
    auto pathField = [&](const FreeName& free) -> bool {
        if (free.member.empty()) return false;
        std::vector<std::pair<std::string, size_t>> paths;
        if (!free.submember.empty())
            paths.push_back({free.name + "." + free.member + "." + free.submember,
                             free.submemberAt + free.submember.size()});
        paths.push_back({free.name + "." + free.member, free.memberAt + free.member.size()});
        for (const auto& [path, end] : paths) {
            const int pos = FieldIndex(names.fields, path);
            if (!pos) continue;
            const std::string local = "field_" + std::to_string(pos) + "_";
            replaced.push_back({free.at, end, local});
            if (!Contains(arguments, local)) {
                arguments.push_back(local);
                e.args.push_back({Compiled::Arg::Field, pos});
            }
            return true;
        }
        return false;
    };
    for (const FreeName& free : FreeNames(text)) {
        const std::string& name = free.name;
        if (name == "total" || (name == "group" && free.member == "total")) {
            const std::string& column = name == "total" ? free.member : free.submember;
            const size_t at = name == "total" ? free.memberAt : free.submemberAt;
            if (!column.empty() && !Contains(names.columns, column))
                refuse(at, "no column with a total is named \"" + column +
                               "\" (columns with totals: " + Listed(names.columns) + ")");
            continue;
        }
        if (name == "group" && !free.member.empty() &&
            !(free.member == "value" || free.member == "page" || free.member == "pages" ||
              free.member == "count"))
            refuse(free.memberAt, "a group has a value, page, pages, count and total, not \"" +
                                      free.member + "\"");
        if (name == "param" && !free.member.empty() && !Contains(names.parameters, free.member))
            refuse(free.memberAt, "no parameter is named \"" + free.member +
                                      "\" (parameters: " + Listed(names.parameters) + ")");
        if (IsKnownFunction(name)) continue;
        if (Contains(arguments, name)) continue;
        if (name == kPage) {
            arguments.push_back(name);
            e.args.push_back({Compiled::Arg::Page, 0});
        } else if (name == kRecord) {
            arguments.push_back(name);
            e.args.push_back({Compiled::Arg::Record, 0});
        } else if (const int pos = FieldIndex(names.fields, name)) {
            arguments.push_back(name);
            e.args.push_back({Compiled::Arg::Field, pos});
        } else if (pathField(free)) {
            continue;
        } else {
            refuse(free.at, "\"" + name +
                                "\" is no field of the source, no function and no value of the "
                                "report (fields: " +
                                Listed(names.fields) + ")");
        }
    }
    std::string chunk;
    if (!arguments.empty()) {
        chunk = "local ";
        for (size_t i = 0; i < arguments.size(); ++i) chunk += (i ? ", " : "") + arguments[i];
        chunk += " = ... ";
    }
    std::string body = text;
    for (auto r = replaced.rbegin(); r != replaced.rend(); ++r)
        body.replace(r->from, r->to - r->from, r->local);
    chunk += "return (" + body + "\n)";
    if (luaL_loadbufferx(L_, chunk.data(), chunk.size(), "=expr", "t") != LUA_OK) {
        const std::string message = LuaMessage(lua_tostring(L_, -1));
        lua_pop(L_, 1);
        throw DefinitionError(Failure::Parse(
            path, line, column, "the expression \"" + EscapeControls(text) + "\": " + message));
    }
    e.ref = luaL_ref(L_, LUA_REGISTRYINDEX);
    compiled_.push_back(std::move(e));
    return static_cast<int>(compiled_.size()) - 1;
}

void ExpressionEngine::Fail(const Compiled& e, const std::string& problem) const {
    throw DefinitionError(Failure::Parse(
        e.path, e.line, e.column, "the expression \"" + EscapeControls(e.text) + "\": " + problem));
}

Value ExpressionEngine::Call(int expression) {
    const Compiled& e = compiled_.at(static_cast<size_t>(expression));
    const CLocale c;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, e.ref);
    for (const auto& [kind, pos] : e.args) {
        if (!scope_) {
            lua_pushnil(L_);
            continue;
        }
        switch (kind) {
            case Compiled::Arg::Field:
                Push(L_, scope_->Field(pos));
                break;
            case Compiled::Arg::Page:
                Push(L_, scope_->Page());
                break;
            case Compiled::Arg::Record:
                Push(L_, scope_->RecordNumber());
                break;
        }
    }
    steps_ = 0;
    started_ = std::chrono::steady_clock::now();
    const int status = lua_pcall(L_, static_cast<int>(e.args.size()), 1, 0);
    if (status != LUA_OK) {
        const std::string message = status == LUA_ERRMEM
                                        ? std::string("it took more memory than an expression may")
                                        : LuaMessage(lua_tostring(L_, -1));
        lua_settop(L_, 0);
        Fail(e, message);
    }
    bool unprintable = false;
    Value v = ValueAt(L_, -1, &unprintable);
    lua_settop(L_, 0);
    if (unprintable) Fail(e, "it gives a table or a function, not a value to print");
    return v;
}

Value ExpressionEngine::Evaluate(int expression) {
    return Call(expression);
}

bool ExpressionEngine::IsTrue(int expression) {
    const Value v = Call(expression);
    if (v.IsNone()) return false;
    if (v.IsFlag()) return v.AsFlag();
    if (v.IsNumber()) return v.AsNumber() != 0;
    if (v.IsText()) return !v.AsText().empty();
    return true;
}

}  // namespace tp::report
