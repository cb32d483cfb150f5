#include <QPaintDevice>
#include <QPainter>
#include <optional>

#include "device/dc.h"
#include "draw/painter_canvas_p.h"

namespace tp {

namespace {

// Draws on a paint device the caller owns (a preview page, an image, a logging device). Text is
// measured as on the printer the given geometry belongs to.
class SurfaceContext final : public DeviceContext {
  public:
    explicit SurfaceContext(const PageGeometry& geometry)
        : DeviceContext(Kind::Surface, geometry) {}
    ~SurfaceContext() override {
        canvas_.reset();
        if (painter_.isActive()) painter_.end();
    }

    bool Open(QPaintDevice* device) {
        if (!painter_.begin(device)) return false;
        canvas_.emplace(painter_);
        return true;
    }
    Canvas* surface() override { return painter_.isActive() && canvas_ ? &*canvas_ : nullptr; }

  private:
    QPainter painter_;
    std::optional<PainterCanvas> canvas_;
};

}  // namespace

HDC CreateSurfaceDC(QPaintDevice* device, const PageGeometry& geometry) {
    if (!device) return nullptr;
    auto context = std::make_shared<SurfaceContext>(geometry);
    if (!context->Open(device)) return nullptr;
    return context;
}

}  // namespace tp
