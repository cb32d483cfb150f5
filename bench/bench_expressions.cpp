// The two expression languages a report definition could embed, measured on the same report: a
// million records (by default) of sales printed to the text-file device with a group on the
// region, once with its computed cells made in C++, then with the same cells computed by Lua 5.4
// and by Qt's JavaScript engine (QJSEngine). Every record evaluates three expressions, as a
// definition's report does: a computed column (net price with VAT), a condition (is the amount
// negative) and a text function (the customer's name in capitals).
//
// Each engine is measured twice: with the fields handed to a compiled function as arguments (the
// fastest either offers), and with the fields looked up by name from the record when the
// expression reads them (what a definition's expressions do: they may name any field). Reports
// seconds, records/s and the time the expressions added per record; each run in a child process,
// so that its peak memory is its own.
//
//   bench_expressions [records] [--runs N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <lua5.4/lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "builder/report_builder.h"
#include "kit/kit.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report_devices/rfile.h"
#include "sources/source_memory.h"

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The sales: region, customer, quantity, price, amount (every seventh one negative: a credit).
std::unique_ptr<tp::MemorySource> Sales(long records) {
    std::vector<tp::ValueList> rows;
    rows.reserve(static_cast<size_t>(records));
    for (long i = 0; i < records; ++i) {
        const double qty = static_cast<double>(i % 17 + 1);
        const double price = static_cast<double>(i % 997) / 4 + 1;
        const double amount = (i % 7 == 0 ? -1 : 1) * qty * price;
        rows.push_back({tp::Value("Region " + std::to_string(i * 12 / records + 1)),
                        tp::Value("customer " + std::to_string(i % 4099)), tp::Value(qty),
                        tp::Value(price), tp::Value(amount)});
    }
    return std::make_unique<tp::MemorySource>(
        std::vector<std::string>{"Region", "Customer", "Qty", "Price", "Amount"}, std::move(rows));
}

// The three computed cells of a record: net price with VAT, a flag, a text.
struct Cells {
    std::function<tp::Value()> gross;
    std::function<tp::Value()> negative;
    std::function<tp::Value()> name;
};

// ------------------------------------------------------------------------------------------------
// Lua 5.4

const char* const kLuaGross = "Qty * Price * 1.19";
const char* const kLuaNegative = "Amount < 0";
const char* const kLuaName = "string.upper(Customer)";

struct LuaCells {
    lua_State* L = luaL_newstate();
    tp::RecordSource* source = nullptr;
    int gross = 0, negative = 0, name = 0;  // registry references of the compiled functions
    bool byName = false;
    ~LuaCells() { lua_close(L); }

    tp::Value Pop() {
        tp::Value v;
        if (lua_type(L, -1) == LUA_TNUMBER)
            v = tp::Value(lua_tonumber(L, -1));
        else if (lua_type(L, -1) == LUA_TBOOLEAN)
            v = tp::Value(lua_toboolean(L, -1) != 0);
        else if (lua_type(L, -1) == LUA_TSTRING)
            v = tp::Value(std::string(lua_tostring(L, -1)));
        lua_pop(L, 1);
        return v;
    }
    void Push(const tp::Value& v) {
        if (v.IsNumber())
            lua_pushnumber(L, v.AsNumber());
        else if (v.IsText())
            lua_pushlstring(L, v.AsText().data(), v.AsText().size());
        else if (v.IsFlag())
            lua_pushboolean(L, v.AsFlag());
        else
            lua_pushnil(L);
    }
    // Fields by name: the chunk's environment looks a name up in the record when it is read.
    static int Index(lua_State* L) {
        auto* self = static_cast<LuaCells*>(lua_touserdata(L, lua_upvalueindex(1)));
        const char* key = lua_tostring(L, 2);
        if (key && std::strcmp(key, "string") == 0) {
            lua_getglobal(L, "string");
            return 1;
        }
        self->Push(key ? self->source->Field(std::string(key)) : tp::Value());
        return 1;
    }
    int Compile(const char* expression, const char* args) {
        std::string chunk = byName ? std::string("return ") + expression
                                   : std::string("local ") + args + " = ...; return " + expression;
        if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) std::abort();
        if (byName) {
            lua_newtable(L);  // the environment
            lua_newtable(L);  // its metatable
            lua_pushlightuserdata(L, this);
            lua_pushcclosure(L, Index, 1);
            lua_setfield(L, -2, "__index");
            lua_setmetatable(L, -2);
            lua_setupvalue(L, -2, 1);
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    tp::Value Call(int ref, std::initializer_list<const char*> fields) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        int n = 0;
        if (!byName)
            for (const char* f : fields) Push(source->Field(std::string(f))), ++n;
        if (lua_pcall(L, n, 1, 0) != LUA_OK) std::abort();
        return Pop();
    }
};

Cells LuaOf(LuaCells& lua) {
    luaL_openlibs(lua.L);
    lua.gross = lua.Compile(kLuaGross, "Qty, Price");
    lua.negative = lua.Compile(kLuaNegative, "Amount");
    lua.name = lua.Compile(kLuaName, "Customer");
    return {[&lua] {
                return lua.Call(lua.gross, {"Qty", "Price"});
            },
            [&lua] { return lua.Call(lua.negative, {"Amount"}); },
            [&lua] { return lua.Call(lua.name, {"Customer"}); }};
}

// ------------------------------------------------------------------------------------------------
// QJSEngine

// The record as the script sees it when it looks fields up by name.
class Record : public QObject {
    Q_OBJECT
  public:
    tp::RecordSource* source = nullptr;
    Q_INVOKABLE QJSValue field(const QString& name) const {
        const tp::Value v = source->Field(name.toStdString());
        if (v.IsNumber()) return QJSValue(v.AsNumber());
        if (v.IsFlag()) return QJSValue(v.AsFlag());
        if (v.IsText()) return QJSValue(QString::fromStdString(v.AsText()));
        return QJSValue();
    }
};

struct JsCells {
    QJSEngine engine;
    Record record;
    QJSValue gross, negative, name;
    bool byName = false;

    static QJSValue Of(const tp::Value& v) {
        if (v.IsNumber()) return QJSValue(v.AsNumber());
        if (v.IsFlag()) return QJSValue(v.AsFlag());
        if (v.IsText()) return QJSValue(QString::fromStdString(v.AsText()));
        return QJSValue();
    }
    static tp::Value Back(const QJSValue& v) {
        if (v.isError()) std::abort();
        if (v.isNumber()) return tp::Value(v.toNumber());
        if (v.isBool()) return tp::Value(v.toBool());
        if (v.isString()) return tp::Value(v.toString().toStdString());
        return tp::Value();
    }
    // By name, a field is a property of the record object that asks the source when read.
    QJSValue Compile(const QString& body, const QString& args) {
        const QString code = byName ? "(function(){ var r = record; return " + body + "; })"
                                    : "(function(" + args + "){ return " + body + "; })";
        QJSValue f = engine.evaluate(code);
        if (f.isError()) std::abort();
        return f;
    }
    tp::Value Call(QJSValue& f, std::initializer_list<const char*> fields) {
        if (byName) return Back(f.call());
        QJSValueList args;
        for (const char* name : fields) args << Of(record.source->Field(std::string(name)));
        return Back(f.call(args));
    }
};

Cells JsOf(JsCells& js) {
    QJSEngine::setObjectOwnership(&js.record, QJSEngine::CppOwnership);
    js.engine.globalObject().setProperty("record", js.engine.newQObject(&js.record));
    if (js.byName) {
        js.gross = js.Compile("r.field('Qty') * r.field('Price') * 1.19", "");
        js.negative = js.Compile("r.field('Amount') < 0", "");
        js.name = js.Compile("r.field('Customer').toUpperCase()", "");
    } else {
        js.gross = js.Compile("Qty * Price * 1.19", "Qty, Price");
        js.negative = js.Compile("Amount < 0", "Amount");
        js.name = js.Compile("Customer.toUpperCase()", "Customer");
    }
    return {[&js] {
                return js.Call(js.gross, {"Qty", "Price"});
            },
            [&js] { return js.Call(js.negative, {"Amount"}); },
            [&js] { return js.Call(js.name, {"Customer"}); }};
}

// ------------------------------------------------------------------------------------------------

Cells NativeOf(tp::RecordSource& source) {
    return {[&source] {
                return tp::Value(source.Field("Qty").AsNumber() * source.Field("Price").AsNumber() *
                                 1.19);
            },
            [&source] { return tp::Value(source.Field("Amount").AsNumber() < 0); },
            [&source] {
                std::string s = source.Field("Customer").AsText();
                for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
                return tp::Value(s);
            }};
}

// The report: region, customer in capitals, amount (totalled), the gross and whether it is a
// credit, grouped by region.
double RunReport(tp::RecordSource& source, const Cells& cells, const std::string& file) {
    auto field = [&source](const char* name) {
        return [&source, name] { return source.Field(name); };
    };
    auto report = tp::RptBegin({[] { return std::string("Sales"); }}, {}, {}, {}, {}, false, {}, {},
                               false, false, file);
    report->oSource = &source;
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Region"); }}, 0, {{field("Region")}},
                     10);
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Customer"); }}, 0, {{cells.name}}, 14);
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Amount"); }}, 0, {{field("Amount")}},
                     10, std::vector<std::string>{"999,999.99"}, {}, true);
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Gross"); }}, 0, {{cells.gross}}, 10,
                     std::vector<std::string>{"999,999.99"}, {}, true, {}, "RIGHT");
    tp::RptAddColumn(tp::TextLines{[] { return std::string("Credit"); }}, 0, {{cells.negative}}, 6);
    tp::RptAddGroup([&source] { return source.Field("Region"); },
                    [&source] { return "Region " + source.Field("Region").AsText(); });
    report = tp::RptEnd();
    QElapsedTimer timer;
    timer.start();
    report->Activate();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// One run in this process: prints "seconds peak-KB".
int Child(const std::string& which, long records, const std::string& file) {
    tp::SetInteractive(false);
    tp::EnsureApplication();
    auto source = Sales(records);
    double seconds = 0;
    if (which == "native") {
        seconds = RunReport(*source, NativeOf(*source), file);
    } else if (which.starts_with("lua")) {
        LuaCells lua;
        lua.source = source.get();
        lua.byName = which == "lua-by-name";
        seconds = RunReport(*source, LuaOf(lua), file);
    } else {
        JsCells js;
        js.record.source = source.get();
        js.byName = which == "js-by-name";
        seconds = RunReport(*source, JsOf(js), file);
    }
    std::printf("%.4f %ld\n", seconds, PeakKilobytes());
    return 0;
}

struct Figures {
    double seconds;
    long peak;
};

Figures RunChild(const char* self, const std::string& which, long records,
                 const std::string& file) {
    int pipes[2];
    if (pipe(pipes) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipes[1], 1);
        close(pipes[0]);
        const std::string n = std::to_string(records);
        execl(self, self, "--child", which.c_str(), n.c_str(), file.c_str(), nullptr);
        _exit(127);
    }
    close(pipes[1]);
    char buffer[128] = {};
    const ssize_t got = read(pipes[0], buffer, sizeof buffer - 1);
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Figures f{0, 0};
    if (got <= 0 || std::sscanf(buffer, "%lf %ld", &f.seconds, &f.peak) != 2) {
        std::fprintf(stderr, "bench_expressions: the %s run failed\n", which.c_str());
        std::exit(1);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return Child(argv[2], std::atol(argv[3]), argv[4]);
    }
    long records = 1000000;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            records = std::atol(argv[i]);
    }
    if (records <= 0 || runs <= 0) {
        std::fprintf(stderr, "usage: bench_expressions [records] [--runs N]\n");
        return 2;
    }
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/report.txt";
    std::printf("%ld records, three expressions a record, median of %d runs each\n", records, runs);
    std::printf("%-34s %9s %11s %13s %9s\n", "cells computed by", "seconds", "records/s",
                "µs a record", "peak MiB");
    double native = 0;
    for (const char* which :
         {"native", "lua-arguments", "lua-by-name", "js-arguments", "js-by-name"}) {
        std::vector<Figures> all;
        for (int r = 0; r < runs; ++r) all.push_back(RunChild(argv[0], which, records, file));
        std::sort(all.begin(), all.end(),
                  [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
        const Figures median = all[all.size() / 2];
        if (std::string(which) == "native") native = median.seconds;
        const double added = (median.seconds - native) / static_cast<double>(records) * 1e6;
        static const std::map<std::string, const char*> names = {
            {"native", "C++ (no expressions)"},
            {"lua-arguments", "Lua 5.4, fields as arguments"},
            {"lua-by-name", "Lua 5.4, fields by name"},
            {"js-arguments", "QJSEngine, fields as arguments"},
            {"js-by-name", "QJSEngine, fields by name"}};
        std::printf("%-34s %9.2f %11.0f %+13.2f %9.1f\n", names.at(which), median.seconds,
                    static_cast<double>(records) / median.seconds, added,
                    static_cast<double>(median.peak) / 1024);
        std::fflush(stdout);
    }
    return 0;
}

#include "bench_expressions.moc"
