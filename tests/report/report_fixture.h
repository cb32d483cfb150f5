#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builder/report_builder.h"
#include "fake_device.h"
#include "kit/kit.h"
#include "kit/resources_p.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/rgroup.h"
#include "report/rline.h"
#include "sources/record_source.h"

namespace tp::test {

// A report on a FakeDevice (2400 × 3000 pixels, 300 per inch, characters 10 wide and 50 high),
// with no record source open and an empty message log.
class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        device = std::make_shared<FakeDevice>();
    }

    // A report with the given line sets on the fake device.
    std::shared_ptr<TReport> Make(TextLines title = {}, TextLines header = {},
                                  TextLines footer = {}) {
        return TReport::New(std::move(title), std::move(header), std::move(footer), {}, {}, false,
                            {}, {}, false, false, {}, device);
    }

    static TextLines Lines(std::vector<std::string> texts) {
        TextLines lines;
        for (auto& t : texts) lines.push_back([t] { return t; });
        return lines;
    }
    static DataCallback Data(Value v) {
        return [v] { return v; };
    }
    // A column of `chars` pattern characters with one data line.
    static std::shared_ptr<TRColumn> Column(TReport& r, double chars, Value data = Value("x"),
                                            std::optional<std::string> align = std::nullopt) {
        auto column = TRColumn::New(std::nullopt, 0, std::vector<DataCallback>{Data(data)}, chars,
                                    std::nullopt, {}, false, {}, align, false, false, 1, &r);
        r.AddColumn(column);
        return column;
    }

    std::shared_ptr<FakeDevice> device;
};

}  // namespace tp::test
