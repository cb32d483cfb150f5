#include <QPainter>

#include "device/dc.h"
#include "pages/page_cache_p.h"
#include "recording/recording_p.h"

namespace tp {

PageCache::PageCache(std::size_t pages, std::size_t images)
    : maxPages_(std::max<std::size_t>(1, pages)), maxImages_(std::max<std::size_t>(1, images)) {}

void PageCache::SetPageCount(std::optional<int> pages) {
    if (pages == pageCount_) return;
    pageCount_ = pages;
    images_.clear();  // renderings show the count
}

std::shared_ptr<const RecordedPage> PageCache::Picture(const std::string& file,
                                                       std::string* error) {
    if (file.empty()) return nullptr;
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->file == file) {
            pages_.splice(pages_.begin(), pages_, it);
            return pages_.front().page;
        }
    }
    std::string why;
    std::shared_ptr<const RecordedPage> page = GetEnhMetaFile(file, why);
    // A page that cannot be read is not remembered: it may be readable on the next try.
    if (!page) {
        if (error) *error = why;
        return nullptr;
    }
    pages_.push_front({file, page});
    if (pages_.size() > maxPages_) pages_.pop_back();
    return page;
}

QImage PageCache::Rendered(const std::string& file, QSize size) {
    if (file.empty() || size.isEmpty()) return {};
    for (auto it = images_.begin(); it != images_.end(); ++it) {
        if (it->file == file && it->size == size) {
            images_.splice(images_.begin(), images_, it);
            return images_.front().image;
        }
    }
    const std::shared_ptr<const RecordedPage> page = Picture(file);
    if (!page) return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    PlayPage(image, *page, QRectF(0, 0, size.width(), size.height()), pageCount_);
    ++renders_;
    images_.push_front({file, size, image});
    if (images_.size() > maxImages_) images_.pop_back();
    return image;
}

void PageCache::Clear() {
    pages_.clear();
    images_.clear();
}

void PlayPage(QImage& image, const RecordedPage& page, const QRectF& target,
              std::optional<int> pageCount) {
    QPainter painter(&image);
    if (!painter.isActive()) return;
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    page.Replay(painter, target, pageCount);
}

}  // namespace tp
