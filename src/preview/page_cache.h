#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <cstddef>
#include <list>
#include <memory>
#include <string>

class QPicture;

namespace tp {

// The pages of one preview, loaded and rendered once and kept while they are likely to be shown
// again: paging back and forth, or two views showing neighbouring pages, reuse them instead of
// reading and replaying the recording for every repaint. One cache belongs to one preview, so a
// page file name used again by a later job never shows an earlier job's page.
class PageCache {
  public:
    explicit PageCache(std::size_t pictures = 16, std::size_t images = 8);

    // The recorded page in `file`; null when it cannot be read.
    std::shared_ptr<QPicture> Picture(const std::string& file);

    // The whole page in `file` replayed onto a white image of `size` pixels; a null image when
    // the page cannot be read.
    QImage Rendered(const std::string& file, QSize size);

    void Clear();
    std::size_t renderCount() const { return renders_; }  // pages replayed so far

  private:
    struct PictureEntry {
        std::string file;
        std::shared_ptr<QPicture> picture;
    };
    struct ImageEntry {
        std::string file;
        QSize size;
        QImage image;
    };
    std::size_t maxPictures_;
    std::size_t maxImages_;
    std::list<PictureEntry> pictures_;  // most recently used first
    std::list<ImageEntry> images_;
    std::size_t renders_ = 0;
};

// Replays a recorded page over `target` of `image` (the whole page lands on the rectangle;
// what falls outside the image is cut off), smoothed for the screen.
void PlayPage(QImage& image, const QPicture& picture, const QRectF& target);

}  // namespace tp
