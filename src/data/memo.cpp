#include "data/memo.h"

#include <algorithm>

#include "core/text.h"

namespace tp {

namespace {

constexpr int kTabStop = 4;

// Whether `c` is the one byte `b`.
bool Is(std::string_view c, char b) {
    return c.size() == 1 && c[0] == b;
}

// A soft line break: character 141, as a byte of an ANSI text or as U+008D in UTF-8.
bool IsSoftBreak(std::string_view c) {
    return (c.size() == 1 && c[0] == '\x8d') || (c.size() == 2 && c[0] == '\xC2' && c[1] == '\x8D');
}

// A printable ASCII character: it takes one column and ends no line.
bool IsPlain(char b) {
    return b >= 0x20 && b < 0x7F;
}

// The character that begins `text` at `at`: one byte, or a whole UTF-8 sequence.
std::string_view CharAt(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    return text.substr(at, byte < 0x80 ? 1 : CharLength(text, at));
}

}  // namespace

MemoCutter::MemoCutter(int width, Sink sink)
    : width_(width > 0 ? static_cast<std::size_t>(width) : 0),
      cut_(width > 0),
      sink_(std::move(sink)) {}

void MemoCutter::Feed(std::string_view part) {
    std::size_t i = 0;
    if (!held_.empty() && !part.empty()) {
        const std::string held = std::move(held_);
        held_.clear();
        if (part.front() == '\n') {
            // CR LF ends the line; a soft break and its LF are ignored.
            if (held == "\r") {
                EndLine();
            } else {
                open_ = true;
            }
            i = 1;
        } else {
            Character(held);
        }
    }
    const std::size_t n = part.size();
    while (i < n) {
        if (IsPlain(part[i])) {
            // Most of a text is printable ASCII: as much of it as the line has room for goes
            // on the line in one step, as it would character by character.
            const std::size_t room = !cut_ ? n - i : col_ < width_ ? width_ - col_ : 0;
            if (room > 0) {
                const std::size_t limit = std::min(n, i + room);
                std::size_t end = i + 1;
                while (end < limit && IsPlain(part[end])) ++end;
                const std::string_view run = part.substr(i, end - i);
                const std::size_t blank = run.rfind(' ');
                if (blank != std::string_view::npos) breakOut_ = line_.size() + blank + 1;
                line_.append(run);
                col_ += run.size();
                open_ = true;
                i = end;
                continue;
            }
        }
        const std::string_view c = CharAt(part, i);
        if (Is(c, '\r') || IsSoftBreak(c)) {
            if (i + c.size() == n) {
                held_ = std::string(c);
                return;
            }
            if (part[i + c.size()] == '\n') {
                if (Is(c, '\r')) {
                    EndLine();
                } else {
                    open_ = true;
                }
                i += c.size() + 1;
                continue;
            }
        } else if (Is(c, '\n')) {
            open_ = true;  // a lone LF is dropped
            ++i;
            continue;
        }
        Character(c);
        i += c.size();
    }
}

void MemoCutter::Character(std::string_view c) {
    open_ = true;
    if (cut_ && col_ >= width_) {
        // c would go past the width.
        if (Is(c, ' ') || Is(c, '\t')) {
            EndLine();  // the line is full; its ending blank is not carried to the next one
            return;
        }
        if (breakOut_ != std::string::npos) {
            // The line ends after its last blank; what was read after it begins the next line.
            const std::string again = line_.substr(breakOut_);
            line_.resize(breakOut_);
            EndLine();
            for (std::size_t at = 0; at < again.size();) {
                const std::string_view d = CharAt(again, at);
                Character(d);
                at += d.size();
            }
        } else {
            EndLine();
        }
        Character(c);
        return;
    }
    if (Is(c, '\t')) {
        std::size_t target = (col_ / kTabStop + 1) * kTabStop;
        if (cut_ && target > width_) target = width_;
        line_.append(target - col_, ' ');
        col_ = target;
        breakOut_ = line_.size();
        return;
    }
    line_.append(c);
    ++col_;
    if (Is(c, ' ')) breakOut_ = line_.size();
}

void MemoCutter::EndLine() {
    sink_(line_);
    line_.clear();
    col_ = 0;
    breakOut_ = std::string::npos;
    open_ = false;
}

void MemoCutter::Finish() {
    if (!held_.empty()) {
        const std::string held = std::move(held_);
        held_.clear();
        Character(held);
    }
    if (open_) EndLine();
}

MemoLines::MemoLines(std::string_view text, int width) : width_(width < 0 ? 0 : width) {
    MemoCutter cutter(width_, [this](std::string_view line) { Append(line); });
    cutter.Feed(text);
    cutter.Finish();
}

void MemoLines::Append(std::string_view line) {
    starts_.push_back(text_.size());
    text_.append(line);
}

std::string_view MemoLines::Raw(long n) const {
    if (n < 1 || n > Count()) return {};
    const auto k = static_cast<std::size_t>(n - 1);
    const std::size_t begin = starts_[k];
    const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
}

std::string MemoLines::Line(long n) const {
    if (n == Count() + 1) return std::string(static_cast<std::size_t>(width_), ' ');
    std::string line(Raw(n));
    if (n >= 1 && n <= Count()) {
        const std::size_t chars = CharCount(line);
        if (chars < static_cast<std::size_t>(width_))
            line.append(static_cast<std::size_t>(width_) - chars, ' ');
    }
    return line;
}

namespace {

// The longest prefix of `word` (at least one character) that `measure` keeps within `width`:
// the whole word when it fits. A prefix grows no narrower as it grows longer, so the prefix is
// found by doubling its length until it is too wide and then halving the step between the two:
// the measures made are of prefixes at most twice the line's length, however long the word, so
// a field of megabytes without a blank is cut in time proportional to its length.
std::size_t FittingPrefix(std::string_view word, double width,
                          const std::function<double(std::string_view)>& measure) {
    const auto fits = [&](std::size_t chars) {
        return measure(word.substr(0, CharOffset(word, chars))) <= width;
    };
    std::size_t fitting = 1;  // characters known to fit (the first one always counts)
    std::size_t tooWide = 2;  // characters known, or about to be tried, not to
    while (fits(tooWide)) {
        if (CharOffset(word, tooWide) == word.size()) return word.size();
        fitting = tooWide;
        tooWide *= 2;
    }
    while (tooWide - fitting > 1) {
        const std::size_t middle = fitting + (tooWide - fitting) / 2;
        (fits(middle) ? fitting : tooWide) = middle;
    }
    return CharOffset(word, fitting);
}

void WrapParagraph(std::string_view text, double width,
                   const std::function<double(std::string_view)>& measure,
                   std::vector<std::string>& lines) {
    std::string line;
    std::size_t at = 0;
    const std::size_t first = lines.size();
    auto flush = [&] {
        const std::size_t end = line.find_last_not_of(' ');
        lines.push_back(end == std::string::npos ? std::string() : line.substr(0, end + 1));
        line.clear();
    };
    while (at < text.size()) {
        // The next word with the blanks before it.
        std::size_t wordStart = text.find_first_not_of(' ', at);
        if (wordStart == std::string_view::npos) break;
        std::size_t wordEnd = text.find(' ', wordStart);
        if (wordEnd == std::string_view::npos) wordEnd = text.size();
        const std::string_view blanks = text.substr(at, wordStart - at);
        std::string_view word = text.substr(wordStart, wordEnd - wordStart);
        at = wordEnd;
        std::string candidate = line + std::string(line.empty() ? "" : blanks) + std::string(word);
        if (measure(candidate) <= width) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) flush();
        // A word wider than the whole width fills lines of its own, each cut where the next
        // character would not fit; what is left of it begins the next line. The rest of the
        // word is never measured as a whole: that cost the square of its length.
        for (std::size_t cut = FittingPrefix(word, width, measure); cut < word.size();
             cut = FittingPrefix(word, width, measure)) {
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        line = std::string(word);
    }
    if (!line.empty() || lines.size() == first) flush();
}

}  // namespace

std::vector<std::string> WrapByWidth(std::string_view text, double width,
                                     const std::function<double(std::string_view)>& measure) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view paragraph = text.substr(0, end);
        if (paragraph.ends_with('\r')) paragraph.remove_suffix(1);
        WrapParagraph(paragraph, width, measure, lines);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string MemoLine(std::string_view text, int width, long n) {
    return MemoLines(text, width).Line(n);
}

long MlCount(std::string_view text, int width) {
    long count = 0;
    MemoCutter cutter(width, [&count](std::string_view) { ++count; });
    cutter.Feed(text);
    cutter.Finish();
    return count;
}

}  // namespace tp
