#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QPainter>
#include <QPicture>

#include "platform/dc.h"
#include "platform/dc_internal.h"

namespace tp {

namespace {

// One recorded page. The file is created when the recording starts, so that a name already
// taken (by an earlier page, another program, or a planted link) is refused before anything is
// drawn, and nobody else can open it while it is being written.
class RecordingContext final : public DeviceContext {
  public:
    RecordingContext(const PageGeometry& geometry, int fd)
        : DeviceContext(Kind::Recording, geometry), fd_(fd) {
        painter_.begin(&picture_);
    }
    ~RecordingContext() override {
        if (painter_.isActive()) painter_.end();
        if (fd_ >= 0) ::close(fd_);
    }

    bool Close() {
        if (fd_ < 0) return false;
        // The frame is the printable page, whatever was drawn on it, so that replaying the
        // page over a target scales the whole page and not just its inked part.
        picture_.setBoundingRect(QRect(0, 0, geometry_.horzRes(), geometry_.vertRes()));
        if (painter_.isActive()) painter_.end();
        QFile file;
        const int fd = fd_;
        fd_ = -1;
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
        const bool saved = picture_.save(&file);
        file.close();
        return saved && file.error() == QFileDevice::NoError;
    }

    QPainter* surface() override { return painter_.isActive() ? &painter_ : nullptr; }

  protected:
    QPaintDevice* measureDevice() const override {
        return dc_detail::MeasuringDevice(geometry_.dpiX, geometry_.dpiY);
    }

  private:
    QPicture picture_;
    QPainter painter_;
    int fd_ = -1;
};

}  // namespace

HDC CreateEnhMetaFile(const HDC& reference, const std::string& path, const std::string&) {
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    const PageGeometry geometry = reference ? reference->geometry() : PageGeometry{};
    return std::make_shared<RecordingContext>(geometry, fd);
}

bool CloseEnhMetaFile(HDC& recording) {
    auto* page = dynamic_cast<RecordingContext*>(recording.get());
    if (!page) return false;
    const bool saved = page->Close();
    recording.reset();
    return saved;
}

std::shared_ptr<QPicture> GetEnhMetaFile(const std::string& path) {
    auto picture = std::make_shared<QPicture>();
    if (path.empty() || !picture->load(QFile::decodeName(QByteArray::fromStdString(path)))) {
        return nullptr;
    }
    return picture;
}

}  // namespace tp
