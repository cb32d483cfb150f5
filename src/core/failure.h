#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/export.h"

// Why something could not be done, as one value that every area hands up to where it is shown
// or raised: what was being done, where (a file or stream, and the line and column of an input
// with lines), the system's errno when there is one, and what the user can do about it. Where a
// failure becomes a runtime error, errors/error_record.h turns it into the error record.
namespace tp {

struct TP_EXPORT Failure {
    // What was being done: a file read, written, opened (a device, a pipe), created (a new file
    // or directory) or put in the place of the old one; an input read for its meaning.
    enum class Step { Read, Write, Open, Create, Replace, Parse };

    // The file, stream or input it happened in, as messages name it; empty when none does (a
    // spooler's refusal), and the problem then says everything.
    std::string path{};
    int error = 0;  // the errno value; 0 when the system gave none
    Step step = Step::Read;
    // What is wrong, in words, where errno does not say it ("it is closed"); the complaint of a
    // parse failure ("unknown word \"nototal\"").
    std::string problem{};
    long line = 0;    // where in an input with lines, from 1; 0 when it has none or it is unknown
    long column = 0;  // characters from 1 on that line (or in a one-line input); 0 when unknown
    std::string hint{};  // what the user can do; empty when there is nothing to add

    // A parse failure at `line` and `column` of the input `path`.
    static Failure Parse(std::string path, long line, long column, std::string problem);

    // The system's reason ("Permission denied"); the problem when errno gives none, or both
    // ("is cut short: Input/output error"). A full disk is said as one: "No space left on device
    // (the disk is full)".
    std::string Reason() const;
    bool Missing() const;  // there is no such file (or directory on its way)
    // Where it happened: "sales.csv:3:7", "sales.csv:3", "sales.csv"; for an input without a
    // name "line 3, column 7", "line 3", or "column 7" when it is one line.
    std::string Where() const;
    // The one-line message, as every message of a failure reads:
    //   a file   "cannot write /home/ann/MyApp.ini: Permission denied"
    //   a parse  "printers.ini:4:12: [Laser] Resolution=abc is not a number; 600 is used"
    //   no path  the problem alone ("The spooler has no queue Jet (not found)."), which is
    //            also how a parse failure of an unnamed input without lines reads
    // followed by "; " and the hint when there is one.
    std::string Text() const;

    bool operator==(const Failure&) const = default;
};

// Line and column (both from 1, the column in characters as text.h counts them) of byte `at` of
// `text`, whose first byte is on line `firstLine`. Lines end with LF (a CR before it belongs to
// the line end).
struct TP_EXPORT TextPosition {
    long line = 1;
    long column = 1;
};
TP_EXPORT TextPosition PositionIn(std::string_view text, std::size_t at, long firstLine = 1);

}  // namespace tp
