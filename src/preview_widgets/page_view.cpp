#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "pages/page_cache_p.h"
#include "preview_widgets/page_view_p.h"
#include "preview_widgets/preview_logic_p.h"
#include "recording/recording_p.h"

namespace tp {

namespace {

constexpr double kShadow = 5;  // pixels the shadow lies below and right of the page
const QColor kShadowColor(96, 96, 96);

int KeyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_PageUp:
            return preview::VK_PRIOR;
        case Qt::Key_PageDown:
            return preview::VK_NEXT;
        case Qt::Key_End:
            return preview::VK_END;
        case Qt::Key_Home:
            return preview::VK_HOME;
        case Qt::Key_Left:
            return preview::VK_LEFT;
        case Qt::Key_Up:
            return preview::VK_UP;
        case Qt::Key_Right:
            return preview::VK_RIGHT;
        case Qt::Key_Down:
            return preview::VK_DOWN;
        default:
            return 0;
    }
}

// Key-state flags of a wheel turn: left 1, right 2, shift 4, control 8, middle 16.
int WheelKeys(const QWheelEvent& event) {
    int keys = 0;
    if (event.buttons() & Qt::LeftButton) keys |= 0x01;
    if (event.buttons() & Qt::RightButton) keys |= 0x02;
    if (event.modifiers() & Qt::ShiftModifier) keys |= 0x04;
    if (event.modifiers() & Qt::ControlModifier) keys |= 0x08;
    if (event.buttons() & Qt::MiddleButton) keys |= preview::kMiddleButton;
    return keys;
}

QRectF Scaled(const QRectF& r, double ratio) {
    return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
}

}  // namespace

PageView::PageView(QWidget* parent, const std::string& file, QSize pageSize,
                   std::shared_ptr<PageCache> cache, QColor foreground, QColor background)
    : QWidget(parent),
      pageSize_(pageSize.isEmpty() ? QSize(1, 1) : pageSize),
      cache_(cache ? std::move(cache) : std::make_shared<PageCache>()),
      foreground_(foreground),
      background_(background) {
    setFocusPolicy(Qt::StrongFocus);
    SetFile(file);
}

PageView::~PageView() = default;

void PageView::SetFile(const std::string& file) {
    file_ = file;
    error_.clear();
    picture_ = file.empty() ? nullptr : cache_->Picture(file, &error_);
    update();
}

void PageView::End() {
    file_.clear();
    picture_.reset();
    error_.clear();
    lastZoomed_ = {};
    onDoubleClick = nullptr;
    onKeyDown = nullptr;
    onWheel = nullptr;
}

void PageView::SetZoomFactor(double x, double y) {
    zoomX_ = x > 0 ? x : 1;
    zoomY_ = y;
    if (zoomed_) update();
}

void PageView::ZoomIn() {
    zoomed_ = true;
    update();
}

void PageView::ZoomOut() {
    zoomed_ = false;
    zoomX_ = 1;
    zoomY_ = 2;
    orgX_ = 0;
    orgY_ = 0;
    update();
}

void PageView::SetOrg(std::optional<double> x, std::optional<double> y) {
    if (x) orgX_ = std::clamp(*x, 0.0, 10.0);
    if (y) orgY_ = std::clamp(*y, 0.0, 10.0);
    update();
}

QRectF PageView::PageRect() const {
    const double pw = pageSize_.width();
    const double ph = pageSize_.height();
    if (!zoomed_) {
        const double availW = std::max(1.0, width() - kShadow);
        const double availH = std::max(1.0, height() - kShadow);
        const double scale = std::min(availW / pw, availH / ph);
        const double w = std::floor(pw * scale);
        const double h = std::floor(ph * scale);
        return QRectF(std::floor((availW - w) / 2), std::floor((availH - h) / 2), w, h);
    }
    const double w = std::floor(width() * zoomX_);
    const double h = std::floor(w * ph / pw);
    const double offX = orgX_ / 10 * std::max(0.0, w - width());
    const double offY = orgY_ / 10 * std::max(0.0, h - height());
    return QRectF(-std::floor(offX), -std::floor(offY), w, h);
}

void PageView::paintEvent(QPaintEvent*) {
    if (!picture_ && error_.empty()) return;  // no page: the view is blank
    const QRectF page = PageRect();
    QPainter painter(this);
    if (!picture_) {
        // A page that cannot be read: blank paper that says why, instead of nothing at all.
        painter.fillRect(page.translated(kShadow, kShadow), kShadowColor);
        painter.fillRect(page, background_);
        painter.setPen(QPen(foreground_, 1));
        painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
        // In the part of the page the view shows, zoomed or not.
        const QRectF shown = page.intersected(QRectF(rect()));
        painter.drawText(shown.adjusted(10, 10, -10, -10), Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(error_));
        return;
    }
    if (zoomed_) {
        painter.drawImage(QPointF(0, 0), ZoomedImage(page));
        return;
    }
    painter.fillRect(page.translated(kShadow, kShadow), kShadowColor);
    QImage image = cache_->Rendered(file_, RenderSize(page));
    if (image.isNull()) {
        painter.fillRect(page, background_);
    } else {
        image.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(page.topLeft(), image);
    }
    painter.setPen(QPen(foreground_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.adjusted(-0.5, -0.5, 0.5, 0.5));
}

QSize PageView::RenderSize(const QRectF& page) const {
    const double ratio = devicePixelRatioF();
    return QSize(static_cast<int>(page.width() * ratio), static_cast<int>(page.height() * ratio));
}

void PageView::Prefetch(const std::string& file) {
    if (zoomed_ || file.empty() || width() <= 0 || height() <= 0) return;
    (void)cache_->Rendered(file, RenderSize(PageRect()));
}

QImage PageView::ZoomedImage(const QRectF& page) {
    const double ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    if (lastZoomed_.file == file_ && lastZoomed_.size == pixels && lastZoomed_.page == page &&
        !lastZoomed_.image.isNull()) {
        return lastZoomed_.image;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.fillRect(Scaled(page.translated(kShadow, kShadow), ratio), kShadowColor);
        painter.fillRect(Scaled(page, ratio), background_);
    }
    // Only the part under the view is replayed into an image of the view's size, so a page
    // magnified nine times costs no more memory than the view itself.
    PlayPage(image, *picture_, Scaled(page, ratio), cache_->PageCount());
    image.setDevicePixelRatio(ratio);
    lastZoomed_ = {file_, pixels, page, image};
    return image;
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onDoubleClick) {
        onDoubleClick();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void PageView::keyPressEvent(QKeyEvent* event) {
    const int key = KeyCode(event->key());
    if (onKeyDown && key != 0) {
        onKeyDown(key, event->isAutoRepeat() ? 1 : 0);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PageView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (onWheel && delta != 0) {
        const QPointF at = event->position();
        onWheel(WheelKeys(*event), delta, static_cast<int>(at.x()), static_cast<int>(at.y()));
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

}  // namespace tp
