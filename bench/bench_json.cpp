// The parser of the JSON sources chosen by measuring: N JSON Lines orders (100,000 by default,
// nested customer fields) parsed and walked field by field by nlohmann-json and by simdjson's
// on-demand parser, then read through by our JsonSource (its scan and every field of every
// record). Best of three runs each.
//
//   bench_json [records]
#include <simdjson.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sources/source_json.h"

namespace {

using Clock = std::chrono::steady_clock;

double Best(const std::function<void()>& work) {
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 100000;
    QTemporaryDir dir;
    if (!dir.isValid() || records <= 0) return 1;
    const std::string path = dir.path().toStdString() + "/orders.jsonl";
    std::vector<std::string> lines;
    {
        std::ofstream out(path, std::ios::binary);
        const char* names[] = {"Анна", "王小明", "Zoë", "Ólafur"};
        char line[256];
        for (long i = 0; i < records; ++i) {
            std::snprintf(line, sizeof line,
                          "{\"id\": %ld, \"date\": \"2024-01-%02ld\", \"customer\": {\"name\": "
                          "\"%s\", \"city\": \"City %ld\"}, \"amount\": %ld.%02ld, \"paid\": %s}",
                          i, i % 28 + 1, names[i % 4], i % 50, i % 500, i % 100,
                          i % 2 ? "true" : "false");
            lines.emplace_back(line);
            out << line << '\n';
        }
    }
    std::size_t sink = 0;
    const double nlohmannSeconds = Best([&] {
        for (const std::string& s : lines) {
            const auto j = nlohmann::json::parse(s);
            for (const auto& [k, v] : j.items()) {
                if (v.is_object())
                    for (const auto& [k2, v2] : v.items()) sink += k2.size() + v2.is_string();
                sink += k.size();
            }
        }
    });
    const double simdjsonSeconds = Best([&] {
        simdjson::ondemand::parser parser;
        for (const std::string& s : lines) {
            simdjson::padded_string padded(s);
            auto doc = parser.iterate(padded);
            for (auto field : doc.get_object()) {
                std::string_view key = field.unescaped_key();
                auto v = field.value();
                if (v.type() == simdjson::ondemand::json_type::object) {
                    for (auto inner : v.get_object()) {
                        std::string_view k2 = inner.unescaped_key();
                        sink += k2.size() + std::string_view(inner.value().raw_json_token()).size();
                    }
                } else {
                    sink += std::string_view(v.raw_json_token()).size();
                }
                sink += key.size();
            }
        }
    });
    const double sourceSeconds = Best([&] {
        tp::JsonSource source(path);
        for (; !source.Eof(); source.Skip(1))
            for (int k = 1; k <= source.FieldCount(); ++k) sink += source.Field(k).IsNone();
    });
    std::printf("%ld JSON Lines records (best of 3)\n", records);
    std::printf("%-34s %9s %12s\n", "", "seconds", "records/s");
    std::printf("%-34s %9.3f %12.0f\n", "nlohmann-json (parse and walk)", nlohmannSeconds,
                records / nlohmannSeconds);
    std::printf("%-34s %9.3f %12.0f   %.1fx nlohmann\n", "simdjson on demand (parse and walk)",
                simdjsonSeconds, records / simdjsonSeconds, nlohmannSeconds / simdjsonSeconds);
    std::printf("%-34s %9.3f %12.0f\n", "JsonSource (scan, every field)", sourceSeconds,
                records / sourceSeconds);
    return sink == 0;
}
