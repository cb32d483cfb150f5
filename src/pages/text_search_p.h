#pragma once
// Internal to the toolkit: not part of its API.

#include <QRectF>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Finding text in a recorded job: the pages' text runs as the recording gives them, searched a
// few pages at a time so that the window keeps answering while a long job is searched. Plain
// logic: the pages come from a reader, so it is tested with made-up runs.
namespace tp::preview {

// One run of text as a page drew it, with the box of each character (one per UTF-16 unit of
// `text`) in the page's device pixels.
struct TextRun {
    QString text;
    std::vector<QRectF> boxes;
};
using PageText = std::vector<TextRun>;

// One occurrence: its page (from 1), its place among the page's occurrences (from 0), and the
// boxes of its characters joined into one box for each run it lies in.
struct TextMatch {
    int page = 0;
    int onPage = 0;
    std::vector<QRectF> boxes;
};

// Every occurrence of `needle` on one page, in the page's reading order, not overlapping. The
// runs are read as one text: a run that continues the line of the one before follows it directly
// (or after a blank when there is a gap between them), any other starts a new line. Letter case
// is ignored unless `caseSensitive`.
std::vector<TextMatch> FindOnPage(int page, const PageText& runs, const QString& needle,
                                  bool caseSensitive = false);

// Whether a page whose runs, one after another without anything between them, are `plain` may
// hold `needle` as FindOnPage reads the page: it joins runs with a blank or a line break, so the
// needle without its blanks and line breaks must be in the runs' text without theirs. False
// says for certain that the page holds no occurrence.
bool MayHold(std::u32string_view plain, const QString& needle, bool caseSensitive = false);

// A search through a whole job: from `startPage` to the last page, then from the first page on,
// a step at a time. With `plain` (a page's runs without their boxes, ReadPagePlainText), a page
// that cannot hold the text (MayHold) is passed over without reading its boxes.
class JobSearch {
  public:
    using PageReader = std::function<PageText(int page)>;
    using PlainReader = std::function<std::u32string(int page)>;

    JobSearch(int pageCount, PageReader read, QString needle, int startPage,
              bool caseSensitive = false, PlainReader plain = {});

    // Searches pages until `budget` has passed (at least one page a step); false once every page
    // has been searched.
    bool Step(std::chrono::steady_clock::duration budget);
    bool finished() const { return searched_ >= pageCount_; }
    int searched() const { return searched_; }
    int pageCount() const { return pageCount_; }
    const QString& needle() const { return needle_; }
    bool caseSensitive() const { return caseSensitive_; }

    // The occurrences found so far, in page order whatever order the pages were searched in.
    const std::vector<TextMatch>& matches() const { return matches_; }
    // The index in matches() of the occurrence `onPage` of `page`, if found.
    std::optional<std::size_t> IndexOf(int page, int onPage) const;
    // The first occurrence found on or after `page`, or before it when the search has wrapped
    // past the end and there is none after it.
    std::optional<std::size_t> FirstFrom(int page) const;

  private:
    int pageCount_;
    PageReader read_;
    PlainReader plain_;
    QString needle_;
    std::u32string bareNeedle_;  // without blanks and line breaks, folded when case is ignored
    int startPage_;
    bool caseSensitive_;
    int searched_ = 0;
    std::vector<TextMatch> matches_;
};

// The status bar's words for a search: "match 3 of 12", "no match", and, while pages remain,
// how far it has come.
QString SearchStatus(std::optional<std::size_t> current, std::size_t found, int searched,
                     int pageCount);

}  // namespace tp::preview
