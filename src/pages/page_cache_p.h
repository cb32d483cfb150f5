#pragma once
// Internal to the toolkit: not part of its API.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstddef>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace tp {

class RecordedPage;

// The pages of one preview, read and rendered once and kept while they are likely to be shown
// again: paging back and forth, or two views showing neighbouring pages, reuse them instead of
// reading and replaying the recording for every repaint. One cache belongs to one preview, so a
// page file name used again by a later job never shows an earlier job's page.
class PageCache {
  public:
    explicit PageCache(std::size_t pages = 16, std::size_t images = 8);

    // The job's page count, shown where pages print it ("page 3 of 7").
    void SetPageCount(std::optional<int> pages);
    std::optional<int> PageCount() const { return pageCount_; }

    // The recorded page in `file`; null when it cannot be read, and then `error` (when given)
    // says why.
    std::shared_ptr<const RecordedPage> Picture(const std::string& file,
                                                std::string* error = nullptr);

    // The whole page in `file` replayed onto a white image of `size` pixels; a null image when
    // the page cannot be read.
    QImage Rendered(const std::string& file, QSize size);

    void Clear();
    std::size_t renderCount() const { return renders_; }  // pages replayed so far

  private:
    struct PageEntry {
        std::string file;
        std::shared_ptr<const RecordedPage> page;
    };
    struct ImageEntry {
        std::string file;
        QSize size;
        QImage image;
    };
    std::size_t maxPages_;
    std::size_t maxImages_;
    std::optional<int> pageCount_;
    std::list<PageEntry> pages_;  // most recently used first
    std::list<ImageEntry> images_;
    std::size_t renders_ = 0;
};

// Replays a recorded page over `target` of `image` (the whole page lands on the rectangle;
// what falls outside the image is cut off), smoothed for the screen.
void PlayPage(QImage& image, const RecordedPage& page, const QRectF& target,
              std::optional<int> pageCount = std::nullopt);

}  // namespace tp
