#pragma once
// Internal to the toolkit: not part of its API.

#include <cstddef>
#include <string>
#include <vector>

namespace tp {

class TReport;

// The longest of many texts, by characters: a column is as wide as the widest of them is drawn,
// and in a proportional font the widest text is nearly always among the longest few.
class LongestTexts {
  public:
    static constexpr std::size_t kKept = 8;
    void Add(std::string text);
    const std::vector<std::string>& Texts() const { return texts_; }

  private:
    std::vector<std::string> texts_;  // longest first
};

// TReport::lMeasureAll: reads the report's record source through once, from where it stands,
// over the records the report will print (bWhile, bFor), and gives every column of computed
// width (nSize 0) the longest texts its data lines print and the widest total it can reach as
// TRColumn::aFitTexts; then puts the source back where it was. A report without a source of its
// own, or moving its records itself (bSkip), is not read.
void MeasureAllRecords(TReport& report);

}  // namespace tp
