#include "report/memo.h"

namespace tp {

namespace {

constexpr char kSoftBreak = '\x8d';  // followed by LF: a line break the text's editor made
constexpr int kTabStop = 4;

}  // namespace

MemoLines::MemoLines(std::string_view text, int width) : width_(width < 0 ? 0 : width) {
    const bool cut = width_ > 0;
    const std::size_t n = text.size();
    const auto w = static_cast<std::size_t>(width_);
    std::size_t i = 0;
    while (i < n) {
        const std::size_t lineStart = text_.size();
        starts_.push_back(lineStart);
        std::size_t col = 0;
        // Where the line may end for word wrap: just after the last blank or tab, in the output
        // and in the source.
        std::size_t breakOut = std::string::npos;
        std::size_t breakSrc = 0;
        while (i < n) {
            const char c = text[i];
            const bool lfNext = i + 1 < n && text[i + 1] == '\n';
            if (c == '\r' && lfNext) {
                i += 2;
                break;
            }
            if (c == kSoftBreak && lfNext) {
                i += 2;
                continue;
            }
            if (c == '\n') {
                ++i;
                continue;
            }
            if (cut && col >= w) {
                // c would go past the width.
                if (c == ' ' || c == '\t') {
                    ++i;  // the line is full; its ending blank is not carried to the next one
                } else if (breakOut != std::string::npos) {
                    text_.resize(breakOut);
                    i = breakSrc;
                }
                break;
            }
            if (c == '\t') {
                std::size_t target = (col / kTabStop + 1) * kTabStop;
                if (cut && target > w) target = w;
                text_.append(target - col, ' ');
                col = target;
                ++i;
                breakOut = text_.size();
                breakSrc = i;
                continue;
            }
            text_ += c;
            ++col;
            ++i;
            if (c == ' ') {
                breakOut = text_.size();
                breakSrc = i;
            }
        }
    }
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
    if (n >= 1 && n <= Count() && line.size() < static_cast<std::size_t>(width_)) {
        line.append(static_cast<std::size_t>(width_) - line.size(), ' ');
    }
    return line;
}

std::string MemoLine(std::string_view text, int width, long n) {
    return MemoLines(text, width).Line(n);
}

long MlCount(std::string_view text, int width) {
    return MemoLines(text, width).Count();
}

}  // namespace tp
