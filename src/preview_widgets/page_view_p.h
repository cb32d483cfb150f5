#pragma once
// Internal to the toolkit: not part of its API.
// The preview_widgets/ area: the preview window's parts: page view, button bar, find bar,
// thumbnails, export dialog, and the window's rules as pure functions. It may use: pages. The map
// of all areas is docs/architecture.md.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tp {

class PageCache;
class RecordedPage;

// A page view: shows one recorded page scaled into its rectangle, black on white with a
// shadow. Not zoomed, the whole page fits the view; zoomed, the page is drawn `zoom` times as
// wide as the view, keeping its proportions, and the origin chooses the part that shows.
//
// The origin is given on a scale from 0 (left or top edge) to 10 (right or bottom end) of the
// distance the magnified page can move under the view: 0 shows its top or left edge, 10 its
// bottom or right edge.
class PageView : public QWidget {
    Q_OBJECT
  public:
    // `pageSize` is the page's size in device pixels (nHorzRes, nVertRes). `cache` may be
    // shared with other views of the same preview; null gives the view its own.
    PageView(QWidget* parent, const std::string& file, QSize pageSize,
             std::shared_ptr<PageCache> cache = nullptr, QColor foreground = Qt::black,
             QColor background = Qt::white);
    ~PageView() override;

    // Shows the page in `file`; an empty name shows nothing, a file that cannot be read shows
    // a blank page that says why.
    void SetFile(const std::string& file);
    const std::string& File() const { return file_; }
    // The page loaded for display, null when none.
    std::shared_ptr<const RecordedPage> Picture() const { return picture_; }
    // Why the page shown could not be read; empty when it could.
    const std::string& Error() const { return error_; }

    // Renders `file` at the size this view would show it, so that showing it later is instant.
    void Prefetch(const std::string& file);

    void SetCoors(const QRect& rect) { setGeometry(rect); }
    void Refresh() { update(); }
    void End();

    // Magnification while zoomed: the page is drawn `x` times as wide as the view. `y` is kept
    // as callers give it (twice x); the height follows from the page's proportions.
    void SetZoomFactor(double x, double y);
    void ZoomIn();
    // Back to the whole page; origin (0, 0), magnification 1.
    void ZoomOut();
    // An absent coordinate keeps its axis.
    void SetOrg(std::optional<double> x, std::optional<double> y);

    bool zoomed() const { return zoomed_; }
    double zoomX() const { return zoomX_; }
    double zoomY() const { return zoomY_; }
    double orgX() const { return orgX_; }
    double orgY() const { return orgY_; }
    // Where the page lies in the view's coordinates (partly outside when zoomed).
    QRectF PageRect() const;

    // Double-click; key down (key code as in preview_logic.h, flags); wheel (key-state flags,
    // delta in 1/120 notches, position).
    std::function<void()> onDoubleClick;
    std::function<void(int key, int flags)> onKeyDown;
    std::function<void(int keys, int delta, int x, int y)> onWheel;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QSize RenderSize(const QRectF& page) const;
    QImage ZoomedImage(const QRectF& page);

    std::string file_;
    std::shared_ptr<const RecordedPage> picture_;
    std::string error_;
    QSize pageSize_;
    std::shared_ptr<PageCache> cache_;
    QColor foreground_;
    QColor background_;
    bool zoomed_ = false;
    double zoomX_ = 1;
    double zoomY_ = 2;
    double orgX_ = 0;
    double orgY_ = 0;

    // The last magnified rendering, reused while neither page, size nor place changes.
    struct Zoomed {
        std::string file;
        QSize size;
        QRectF page;
        QImage image;
    } lastZoomed_;
};

}  // namespace tp
