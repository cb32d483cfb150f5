#include <QPaintDevice>
#include <QPainter>

#include "platform/dc.h"
#include "platform/dc_internal.h"

namespace tp {

namespace {

// Draws on a paint device the caller owns (a preview page, an image, a logging device). Text is
// measured at the given geometry's resolution, as on the printer the page belongs to.
class SurfaceContext final : public DeviceContext {
  public:
    explicit SurfaceContext(const PageGeometry& geometry)
        : DeviceContext(Kind::Surface, geometry) {}
    ~SurfaceContext() override {
        if (painter_.isActive()) painter_.end();
    }

    bool Open(QPaintDevice* device) { return painter_.begin(device); }
    QPainter* surface() override { return painter_.isActive() ? &painter_ : nullptr; }

  protected:
    QPaintDevice* measureDevice() const override {
        return dc_detail::MeasuringDevice(geometry_.dpiX, geometry_.dpiY);
    }

  private:
    QPainter painter_;
};

}  // namespace

HDC CreateSurfaceDC(QPaintDevice* device, const PageGeometry& geometry) {
    if (!device) return nullptr;
    auto context = std::make_shared<SurfaceContext>(geometry);
    if (!context->Open(device)) return nullptr;
    return context;
}

}  // namespace tp
