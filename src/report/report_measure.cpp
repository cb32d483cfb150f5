#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "data/picture.h"
#include "kit/kit.h"
#include "report/rcolumn.h"
#include "report/report.h"
#include "report/report_measure_p.h"
#include "sources/record_source.h"

namespace tp {

void LongestTexts::Add(std::string text) {
    const std::size_t chars = CharCount(text);
    if (texts_.size() == kKept && CharCount(texts_.back()) >= chars) return;
    if (std::find(texts_.begin(), texts_.end(), text) != texts_.end()) return;
    auto at = std::find_if(texts_.begin(), texts_.end(),
                           [chars](const std::string& t) { return CharCount(t) < chars; });
    texts_.insert(at, std::move(text));
    if (texts_.size() > kKept) texts_.pop_back();
}

void MeasureAllRecords(TReport& report) {
    RecordSource* source = report.oSource;
    if (!IsOpenSource(source) || report.bSkip || !report.bWhile || !report.bFor) return;
    struct Column {
        TRColumn* column;
        LongestTexts texts;
        double sum = 0;     // the grand total as the run adds it up
        double absSum = 0;  // bounds every page's and group's total
        bool negative = false;
    };
    std::vector<Column> columns;
    for (const auto& column : report.aColumns)
        if (column->nSize == 0) columns.push_back({column.get(), {}, 0, 0, false});
    if (columns.empty()) return;

    const long start = source->RecNo();
    while (report.bWhile()) {
        SysRefresh();
        if (report.bFor()) {
            for (Column& c : columns) {
                TRColumn& column = *c.column;
                for (std::size_t l = 0; l < column.aData.size(); ++l) {
                    const Value value = column.aData[l]();
                    if (value.IsLongText()) continue;  // printed over lines of its own
                    c.texts.Add(Transform(value, column.aPicture[l]));
                    const bool counted = !column.lTotalExpr || column.bTotalExpr();
                    if (column.lTotal && counted && value.IsNumber()) {
                        c.sum += value.AsNumber();
                        c.absSum += std::fabs(value.AsNumber());
                        c.negative = c.negative || value.AsNumber() < 0;
                    }
                }
            }
        }
        source->Skip(1);
    }
    source->GoTop();
    if (start > 1) source->Skip(start - 1);

    for (Column& c : columns) {
        TRColumn& column = *c.column;
        column.aFitTexts = c.texts.Texts();
        if (column.lTotal) {
            column.aFitTexts.push_back(Transform(Value(c.sum), column.cTotalPict));
            column.aFitTexts.push_back(
                Transform(Value(c.negative ? -c.absSum : c.absSum), column.cTotalPict));
        }
    }
}

}  // namespace tp
