#include <QList>
#include <algorithm>

#include "pages/text_search_p.h"

namespace tp::preview {

namespace {

// Where a character of the page's text came from: its run and its place there; separators put
// between runs have none.
struct Source {
    int run = -1;
    int index = -1;
};

// A run continues the line of the one before when their characters share most of their height
// and it begins no further left than where that one ended, give or take half a character.
bool SameLine(const QRectF& before, const QRectF& after) {
    const double overlap =
        std::min(before.bottom(), after.bottom()) - std::max(before.top(), after.top());
    const double height = std::min(before.height(), after.height());
    return height > 0 && overlap >= height / 2 && after.left() >= before.right() - height / 2;
}

QRectF Ink(const TextRun& run) {
    QRectF ink;
    for (const QRectF& box : run.boxes) ink = ink.isNull() ? box : ink.united(box);
    return ink;
}

}  // namespace

std::vector<TextMatch> FindOnPage(int page, const PageText& runs, const QString& needle,
                                  bool caseSensitive) {
    std::vector<TextMatch> found;
    if (needle.isEmpty()) return found;
    QString text;
    std::vector<Source> sources;
    QRectF previous;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        if (run.text.isEmpty()) continue;
        const QRectF ink = Ink(run);
        if (!text.isEmpty()) {
            if (!SameLine(previous, ink)) {
                text += QLatin1Char('\n');
                sources.push_back({});
            } else if (ink.left() - previous.right() >
                       std::min(previous.height(), ink.height()) / 4) {
                text += QLatin1Char(' ');
                sources.push_back({});
            }
        }
        for (int i = 0; i < run.text.size(); ++i) sources.push_back({static_cast<int>(r), i});
        text += run.text;
        previous = ink;
    }

    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype at = text.indexOf(needle, 0, cs); at >= 0;
         at = text.indexOf(needle, at + needle.size(), cs)) {
        TextMatch match{page, static_cast<int>(found.size()), {}};
        int boxRun = -1;
        for (qsizetype i = at; i < at + needle.size(); ++i) {
            const Source& s = sources[static_cast<std::size_t>(i)];
            if (s.run < 0) continue;
            const TextRun& run = runs[static_cast<std::size_t>(s.run)];
            if (static_cast<std::size_t>(s.index) >= run.boxes.size()) continue;
            const QRectF box = run.boxes[static_cast<std::size_t>(s.index)];
            if (s.run == boxRun && !match.boxes.empty()) {
                match.boxes.back() = match.boxes.back().united(box);
            } else {
                match.boxes.push_back(box);
                boxRun = s.run;
            }
        }
        found.push_back(std::move(match));
    }
    return found;
}

namespace {

// What FindOnPage puts between runs taken away (blanks and line breaks), and, for a search that
// ignores letter case, every letter folded as the search folds it: text and needle made bare
// alike compare as the search compares them.
std::u32string Bare(std::u32string_view text, bool caseSensitive) {
    std::u32string bare;
    bare.reserve(text.size());
    for (const char32_t c : text) {
        if (c == U' ' || c == U'\n') continue;
        bare += caseSensitive ? c : QChar::toCaseFolded(c);
    }
    return bare;
}

std::u32string Bare(const QString& text, bool caseSensitive) {
    const QList<uint> units = text.toUcs4();
    std::u32string ucs4(units.begin(), units.end());
    return Bare(ucs4, caseSensitive);
}

}  // namespace

bool MayHold(std::u32string_view plain, const QString& needle, bool caseSensitive) {
    const std::u32string bareNeedle = Bare(needle, caseSensitive);
    if (bareNeedle.empty()) return true;  // blanks alone may stand between runs anywhere
    return Bare(plain, caseSensitive).find(bareNeedle) != std::u32string::npos;
}

JobSearch::JobSearch(int pageCount, PageReader read, QString needle, int startPage,
                     bool caseSensitive, PlainReader plain)
    : pageCount_(std::max(0, pageCount)),
      read_(std::move(read)),
      plain_(std::move(plain)),
      needle_(std::move(needle)),
      bareNeedle_(Bare(needle_, caseSensitive)),
      startPage_(std::clamp(startPage, 1, std::max(1, pageCount))),
      caseSensitive_(caseSensitive) {
    // Nothing to look for finds nothing, at once.
    if (needle_.isEmpty()) searched_ = pageCount_;
}

bool JobSearch::Step(std::chrono::steady_clock::duration budget) {
    const auto until = std::chrono::steady_clock::now() + budget;
    do {
        if (finished()) return false;
        const int page = (startPage_ - 1 + searched_) % pageCount_ + 1;
        ++searched_;
        if (plain_ && !bareNeedle_.empty() &&
            Bare(plain_(page), caseSensitive_).find(bareNeedle_) == std::u32string::npos)
            continue;
        std::vector<TextMatch> found =
            FindOnPage(page, read_ ? read_(page) : PageText{}, needle_, caseSensitive_);
        if (found.empty()) continue;
        const auto at = std::upper_bound(matches_.begin(), matches_.end(), page,
                                         [](int p, const TextMatch& m) { return p < m.page; });
        matches_.insert(at, std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    } while (std::chrono::steady_clock::now() < until);
    return !finished();
}

std::optional<std::size_t> JobSearch::IndexOf(int page, int onPage) const {
    const auto at = std::find_if(matches_.begin(), matches_.end(), [&](const TextMatch& m) {
        return m.page == page && m.onPage == onPage;
    });
    if (at == matches_.end()) return std::nullopt;
    return static_cast<std::size_t>(at - matches_.begin());
}

std::optional<std::size_t> JobSearch::FirstFrom(int page) const {
    if (matches_.empty()) return std::nullopt;
    const auto at = std::lower_bound(matches_.begin(), matches_.end(), page,
                                     [](const TextMatch& m, int p) { return m.page < p; });
    if (at != matches_.end()) return static_cast<std::size_t>(at - matches_.begin());
    return std::size_t{0};
}

QString SearchStatus(std::optional<std::size_t> current, std::size_t found, int searched,
                     int pageCount) {
    QString status;
    if (found == 0) {
        status = searched >= pageCount ? QStringLiteral("no match") : QString();
    } else if (current) {
        status = QStringLiteral("match %1 of %2").arg(*current + 1).arg(found);
    } else {
        status = QStringLiteral("%1 matches").arg(found);
    }
    if (searched < pageCount) {
        const QString progress =
            QStringLiteral("searching page %1 of %2").arg(searched).arg(pageCount);
        status = status.isEmpty() ? progress : status + QStringLiteral(" (") + progress + ')';
    }
    return status;
}

}  // namespace tp::preview
