#pragma once
// Internal to the toolkit: not part of its API.

#include <QImage>
#include <QSize>
#include <QWidget>
#include <functional>

class QListView;

namespace tp {

// The thumbnails side panel: every page of the job small, one under another, the current one
// selected; clicking one (or Enter on it) chooses that page. It keeps its width; the page views
// beside it take what is left. Only the pages in sight are drawn,
// and only the last few drawn are kept, so a job of ten thousand pages opens and scrolls as
// quickly as one of ten.
class ThumbnailPanel : public QWidget {
    Q_OBJECT
  public:
    // Draws page `page` (from 1) on white into an image of `size` pixels.
    using Renderer = std::function<QImage(int page, QSize size)>;

    // `pageSize` gives the pages' proportions (any unit).
    ThumbnailPanel(QWidget* parent, int pageCount, QSizeF pageSize, Renderer render);
    ~ThumbnailPanel() override;

    // Selects `page` and scrolls it into sight, without choosing it.
    void SetCurrent(int page);
    int current() const;  // 0 when none is selected

    QListView* list() const { return list_; }
    QSize thumbnailSize() const;
    int renderCount() const;  // pages drawn so far

    std::function<void(int page)> onChosen;

  private:
    class Model;
    Model* model_ = nullptr;
    QListView* list_ = nullptr;
};

}  // namespace tp
