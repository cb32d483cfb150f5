#include "tagtext/composer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "core/numtext.h"
#include "core/text.h"
#include "kit/event_pacing_p.h"
#include "kit/kit.h"
#include "session/session_p.h"

namespace tp {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSoftBreak = "\x8D\n";
constexpr std::string_view kSoftBreakUtf8 = "\xC2\x8D\n";

// Rows and columns address places on a printed page. Far larger ones are typing errors in a
// command, and honouring them would add millions of empty lines or blanks.
constexpr long kMaxRow = 32767;
constexpr long kMaxColumn = 32767;

}  // namespace

// The composer's part of the session.
struct tagtext::ComposerState {
    std::optional<std::string> cText;  // completed lines, unset until first used
    std::string cLine;                 // the line being filled
    long nRow = 0;                     // row of the current line, 0 before the first row
    // The text MemWrap still has to cut: the part of cWrap from nWrapPos on. Kept whole with a
    // position so that each line costs only its own length, however long the text.
    std::string cWrap;
    std::size_t nWrapPos = 0;
    std::size_t nWrapChars = 0;  // characters of cWrap from nWrapPos on
};

namespace {

using Composer = tagtext::ComposerState;

Composer& State() {
    return FirstUse(TheSession().composer);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// True when the whole of `text` is one number as ReadNumber reads it: a sign, digits and at
// most one decimal point, nothing else.
bool IsWholeNumberText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digit;
}

// The row of a command, or nothing (after an alert naming the command) when it has none.
std::optional<long> CommandRow(const std::string& cCommand, std::size_t at, std::size_t comma) {
    if (at == std::string::npos || comma == std::string::npos) {
        MsgAlert("Output command without a row: \"" + cCommand +
                 "\" needs \"@ row, column SAY value\"");
        return std::nullopt;
    }
    const std::string_view rowText =
        TrimBlanks(std::string_view(cCommand).substr(at + 1, comma - at - 1));
    const double row = ReadNumber(rowText);
    if (!IsWholeNumberText(rowText) || row != std::trunc(row) || row < 0 ||
        row > static_cast<double>(kMaxRow)) {
        MsgAlert("Row \"" + std::string(rowText) + "\" of output command \"" + cCommand +
                 "\" is not a whole number from 0 to " + std::to_string(kMaxRow));
        return std::nullopt;
    }
    return static_cast<long>(row);
}

// "SAY" as written in the command; the upper case spelling wins, then "Say", then "say".
std::size_t FindSay(const std::string& cCommand) {
    for (const char* say : {"SAY", "Say", "say"}) {
        const std::size_t pos = cCommand.find(say);
        if (pos != std::string::npos) return pos;
    }
    return std::string::npos;
}

// One more row has been added to the composed text: the window stays responsive meanwhile.
void RowAdded() {
    StepRefresh();
}

// Moves the current row down to `row`, an empty line for every row passed on the way; the line
// of `row` itself becomes the current line.
void AdvanceTo(Composer& c, long row) {
    while (c.nRow != row) {
        ++c.nRow;
        if (row > c.nRow) *c.cText += kCrLf;
        RowAdded();
    }
}

void CompleteLine(Composer& c) {
    *c.cText += c.cLine;
    *c.cText += kCrLf;
    c.cLine.clear();
}

}  // namespace

void ToText(const std::string& cCommand, const std::string& cValue) {
    Composer& c = State();
    const std::size_t at = cCommand.find('@');
    const std::size_t comma = at == std::string::npos ? at : cCommand.find(',', at + 1);
    const std::optional<long> row = CommandRow(cCommand, at, comma);
    if (!row) return;

    const std::size_t say = FindSay(cCommand);
    double column = 0;
    if (say != std::string::npos && say > comma) {
        column = ReadNumber(std::string_view(cCommand).substr(comma + 1, say - comma - 1));
        if (column > static_cast<double>(kMaxColumn)) {
            MsgAlert("Column of output command \"" + cCommand + "\" is past column " +
                     std::to_string(kMaxColumn));
            return;
        }
    }

    if (!c.cText) c.cText.emplace();
    if (c.nRow > *row) {  // a row above the current one: the next page starts
        c.nRow = 0;
        CompleteLine(c);
    }
    if (c.nRow == 0) AdvanceTo(c, *row);

    if (say == std::string::npos) {
        MsgAlert("Error in finding \"SAY\" in line " +
                 FixedNumber(static_cast<double>(*row), 10, 0));
        return;
    }

    if (*row > c.nRow && c.nRow > 0) {  // the output moves down
        CompleteLine(c);
        AdvanceTo(c, *row);
    }

    // Text already past the column stays: the value follows where the line ends.
    const double gap = column - 1 - static_cast<double>(CharCount(c.cLine));
    if (gap >= 1) c.cLine.append(static_cast<std::size_t>(gap), ' ');

    const std::size_t valueStart = say + 4;
    if (valueStart < cCommand.size() && cCommand[valueStart] == '"') {
        // A quoted literal, its closing quote the command's last character.
        const std::size_t first = valueStart + 1;
        const std::size_t last = cCommand.size() - 1;
        if (first < last) c.cLine.append(cCommand, first, last - first);
    } else {
        c.cLine += cValue;
    }
}

std::string GetText() {
    Composer& c = State();
    std::string text = c.cText.value_or(std::string());
    text += c.cLine;
    text += kCrLf;
    c.cText.emplace();
    c.cLine.clear();
    c.nRow = 0;
    return text;
}

std::optional<std::string> GetText2() {
    return State().cText;
}

std::string MemWrap(const std::string& cText, int nLeft, int nRight, long* nRest) {
    Composer& c = State();
    if (!cText.empty()) {
        std::string text;
        text.reserve(cText.size());
        for (std::size_t i = 0; i < cText.size();) {
            const std::string_view from = std::string_view(cText).substr(i);
            if (from.starts_with(kSoftBreak)) {
                i += kSoftBreak.size();
            } else if (from.starts_with(kSoftBreakUtf8)) {
                i += kSoftBreakUtf8.size();
            } else {
                text += cText[i++];
            }
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        while (text.ends_with(kCrLf)) {
            text.resize(text.size() - kCrLf.size());
            RowAdded();
        }
        c.cWrap = std::move(text);
        c.nWrapPos = 0;
        c.nWrapChars = CharCount(c.cWrap);
    }

    std::string_view rest = std::string_view(c.cWrap).substr(c.nWrapPos);
    std::string line;
    if (!rest.empty()) {
        // A span narrower than one character would never take anything off the text.
        const std::size_t width = static_cast<std::size_t>(std::max(nRight - nLeft + 2, 1));
        // The window counts characters; a cut never splits one.
        const std::string_view window = CharPrefix(rest, width);
        std::size_t cut = window.find('\r');
        if (cut == std::string_view::npos && CharCount(window) == width) cut = window.rfind(' ');
        line = std::string(cut == std::string_view::npos ? window : window.substr(0, cut));

        std::size_t taken = line.size();
        if (rest.size() > taken) {
            // The line end after the line goes with it: CR LF, or a CR alone, which would
            // otherwise start every following line and stop the wrap from moving on.
            if (rest.substr(taken).starts_with(kCrLf)) {
                taken += kCrLf.size();
            } else if (rest[taken] == '\r') {
                ++taken;
            }
            if (taken < rest.size() && rest[taken] == ' ') ++taken;
            c.nWrapPos += taken;
            c.nWrapChars -= CharCount(rest.substr(0, taken));
        } else {
            c.nWrapPos = c.cWrap.size();
            c.nWrapChars = 0;
        }
    }
    if (nRest) *nRest = static_cast<long>(c.nWrapChars);
    return line;
}

void ResetComposer() {
    State() = Composer{};
}

}  // namespace tp
