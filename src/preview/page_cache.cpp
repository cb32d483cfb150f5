#include "preview/page_cache.h"

#include <QPainter>
#include <QPicture>

#include "platform/dc.h"

namespace tp {

PageCache::PageCache(std::size_t pictures, std::size_t images)
    : maxPictures_(std::max<std::size_t>(1, pictures)),
      maxImages_(std::max<std::size_t>(1, images)) {}

std::shared_ptr<QPicture> PageCache::Picture(const std::string& file) {
    if (file.empty()) return nullptr;
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) {
        if (it->file == file) {
            pictures_.splice(pictures_.begin(), pictures_, it);
            return pictures_.front().picture;
        }
    }
    std::shared_ptr<QPicture> picture = GetEnhMetaFile(file);
    // A page that cannot be read is not remembered: it may be readable on the next try.
    if (!picture) return nullptr;
    pictures_.push_front({file, picture});
    if (pictures_.size() > maxPictures_) pictures_.pop_back();
    return picture;
}

QImage PageCache::Rendered(const std::string& file, QSize size) {
    if (file.empty() || size.isEmpty()) return {};
    for (auto it = images_.begin(); it != images_.end(); ++it) {
        if (it->file == file && it->size == size) {
            images_.splice(images_.begin(), images_, it);
            return images_.front().image;
        }
    }
    const std::shared_ptr<QPicture> picture = Picture(file);
    if (!picture) return {};
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    PlayPage(image, *picture, QRectF(0, 0, size.width(), size.height()));
    ++renders_;
    images_.push_front({file, size, image});
    if (images_.size() > maxImages_) images_.pop_back();
    return image;
}

void PageCache::Clear() {
    pictures_.clear();
    images_.clear();
}

void PlayPage(QImage& image, const QPicture& picture, const QRectF& target) {
    // The surface only replays; nothing is measured on it, so any page geometry serves.
    HDC surface = CreateSurfaceDC(&image, PageGeometry{});
    if (!surface || !surface->surface()) return;
    surface->surface()->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                       QPainter::SmoothPixmapTransform);
    surface->PlayPicture(picture, target);
}

}  // namespace tp
