#pragma once

#include <QBrush>
#include <QFont>
#include <QPaintDevice>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry.h"

namespace tp {

// One primitive as it reached a RecordingSurface, in device pixels of the surface.
struct SurfaceItem {
    // "text", "line", "rect", "ellipse", "path", "image", "point", "polygon"
    std::string kind;
    QRectF rect;                 // device bounds: a text's cell, a line's end points, a shape's box
    QPointF from, to;            // a line's ends; a text's baseline start (from); a point (from)
    QString text;                // text items
    QFont font;                  // the font the painter had
    QPen pen;                    // the pen the painter had
    QBrush brush;                // the brush the painter had
    std::optional<QRectF> clip;  // device bounds of the clip in force, if any

    std::string family() const { return font.family().toStdString(); }
    int pixelSize() const { return font.pixelSize(); }
    bool bold() const { return font.weight() >= QFont::Bold; }
    Color penColor() const;  // as the system's colour numbers
    Color brushColor() const;
    bool filled() const { return brush.style() != Qt::NoBrush; }
    bool outlined() const { return pen.style() != Qt::NoPen; }
};

// A paint device that draws nothing and logs every primitive it receives, with device
// coordinates, text, font, pen, brush and clip. Its size and resolution are a page's:
//
//   auto surface = RecordingSurface::Make(geometry);
//   HDC dc = CreateSurfaceDC(surface.get(), geometry);
//   dc->TextOut(100, 200, "Total");
//   dc.reset();                      // ends the painter
//   surface->items("text")[0].rect   // the text cell on the page
class RecordingSurface : public QPaintDevice {
  public:
    static std::unique_ptr<RecordingSurface> Make(const PageGeometry& geometry);
    ~RecordingSurface() override;

    const std::vector<SurfaceItem>& items() const { return items_; }
    std::vector<SurfaceItem> items(const std::string& kind) const;  // of one kind, in order
    std::vector<QString> texts() const;                             // every text, in order
    void clear() { items_.clear(); }

    QPaintEngine* paintEngine() const override;

  protected:
    int metric(PaintDeviceMetric metric) const override;

  private:
    class Engine;
    friend class Engine;
    explicit RecordingSurface(const PageGeometry& geometry);

    PageGeometry geometry_;
    std::unique_ptr<Engine> engine_;
    std::vector<SurfaceItem> items_;
};

}  // namespace tp
