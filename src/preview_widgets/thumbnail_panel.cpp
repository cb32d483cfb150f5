#include <QAbstractListModel>
#include <QCache>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "preview_widgets/thumbnail_panel_p.h"

namespace tp {

namespace {

constexpr int kThumbnailWidth = 96;
constexpr int kKeptThumbnails = 64;
// The panel is grey like the page views' background, and each sheet has a darker edge.
const QColor kPanel(192, 192, 192);
const QColor kEdge(96, 96, 96);

}  // namespace

class ThumbnailPanel::Model : public QAbstractListModel {
  public:
    Model(QObject* parent, int pageCount, QSize size, Renderer render)
        : QAbstractListModel(parent),
          pageCount_(pageCount),
          size_(size),
          render_(std::move(render)),
          kept_(kKeptThumbnails) {}

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : pageCount_;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= pageCount_) return {};
        const int page = index.row() + 1;
        switch (role) {
            case Qt::DisplayRole:
                return QString::number(page);
            case Qt::DecorationRole:
                return Thumbnail(page);
            case Qt::TextAlignmentRole:
                return Qt::AlignCenter;
            case Qt::ToolTipRole:
                return QStringLiteral("Page %1").arg(page);
            default:
                return {};
        }
    }

    void SetPixelRatio(double ratio) {
        if (ratio == ratio_) return;
        ratio_ = ratio;
        kept_.clear();
    }

    QSize size() const { return size_; }
    int renders() const { return renders_; }

  private:
    // Asked for only while the list paints the rows in sight.
    QPixmap Thumbnail(int page) const {
        if (const QPixmap* kept = kept_.object(page)) return *kept;
        const QSize pixels(static_cast<int>(size_.width() * ratio_),
                           static_cast<int>(size_.height() * ratio_));
        QImage image = render_ ? render_(page, pixels) : QImage();
        ++renders_;
        if (image.isNull()) {
            image = QImage(pixels, QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        // The sheet's edge, so that a white page stands out from the panel and from the next.
        {
            const int w = std::max(1, static_cast<int>(std::lround(ratio_)));
            const QRect r = image.rect();
            QPainter edge(&image);
            edge.fillRect(QRect(r.left(), r.top(), r.width(), w), kEdge);
            edge.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), kEdge);
            edge.fillRect(QRect(r.left(), r.top(), w, r.height()), kEdge);
            edge.fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), kEdge);
        }
        auto* pixmap = new QPixmap(QPixmap::fromImage(image));
        pixmap->setDevicePixelRatio(ratio_);
        const QPixmap shown = *pixmap;
        kept_.insert(page, pixmap);
        return shown;
    }

    int pageCount_;
    QSize size_;
    Renderer render_;
    double ratio_ = 1;
    mutable QCache<int, QPixmap> kept_;
    mutable int renders_ = 0;
};

ThumbnailPanel::ThumbnailPanel(QWidget* parent, int pageCount, QSizeF pageSize, Renderer render)
    : QWidget(parent) {
    setObjectName(QStringLiteral("thumbnails"));
    const double ratio = pageSize.width() > 0 ? pageSize.height() / pageSize.width() : 1.0;
    const QSize size(kThumbnailWidth, std::clamp(static_cast<int>(kThumbnailWidth * ratio), 16,
                                                 4 * kThumbnailWidth));

    list_ = new QListView(this);
    model_ = new Model(list_, std::max(0, pageCount), size, std::move(render));
    model_->SetPixelRatio(list_->devicePixelRatioF());
    list_->setModel(model_);
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
    list_->setMovement(QListView::Static);
    list_->setResizeMode(QListView::Adjust);
    // Rows of one size: the list lays out ten thousand pages without asking for any of them.
    list_->setUniformItemSizes(true);
    list_->setIconSize(size);
    list_->setSpacing(6);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Base, kPanel);
    palette.setColor(QPalette::Text, Qt::black);
    list_->setPalette(palette);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setFixedWidth(size.width() + 2 * list_->spacing() + list_->frameWidth() * 2 +
                  style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);

    auto choose = [this](const QModelIndex& index) {
        if (index.isValid() && onChosen) onChosen(index.row() + 1);
    };
    connect(list_, &QListView::clicked, this, choose);
    connect(list_, &QListView::activated, this, choose);
}

ThumbnailPanel::~ThumbnailPanel() = default;

void ThumbnailPanel::SetCurrent(int page) {
    const QModelIndex index = model_->index(page - 1, 0);
    if (!index.isValid()) return;
    list_->setCurrentIndex(index);
    list_->scrollTo(index);
}

int ThumbnailPanel::current() const {
    const QModelIndex index = list_->currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}

QSize ThumbnailPanel::thumbnailSize() const {
    return model_->size();
}

int ThumbnailPanel::renderCount() const {
    return model_->renders();
}

}  // namespace tp
