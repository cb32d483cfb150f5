#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "device/dc.h"
#include "recording/recording_p.h"
#include "system/files.h"

namespace tp {

namespace {

// One recorded page. The file is created when the recording starts, so that a name already
// taken (by an earlier page, another program, or a planted link) is refused before anything is
// drawn, and nobody else can open it while it is being written. The page is kept in memory and
// written in one piece when it closes.
class RecordingContext final : public DeviceContext {
  public:
    RecordingContext(const PageGeometry& geometry, int fd, std::shared_ptr<RecordingJob> job,
                     const std::string& path, bool keepsStructure)
        : DeviceContext(Kind::Recording, geometry),
          fd_(fd),
          path_(path),
          keepsStructure_(keepsStructure),
          canvas_(std::move(job), BaseName(path), QSizeF(geometry.horzRes(), geometry.vertRes()),
                  geometry.dpiX, geometry.dpiY) {}
    ~RecordingContext() override {
        if (fd_ >= 0) ::close(fd_);
    }

    // Writes the page; false, with why in `failure` when given, when it cannot (a full disk).
    bool Close(Failure* failure) {
        if (fd_ < 0) return false;
        const int fd = fd_;
        fd_ = -1;
        const bool written = WriteAll(fd, canvas_.Finish());
        const int writeError = written ? 0 : errno;
        const bool closed = ::close(fd) == 0;
        if (written && closed) {
            canvas_.Written();
            return true;
        }
        if (failure) *failure = Failure{path_, written ? errno : writeError, Failure::Step::Write};
        return false;
    }

    Canvas* surface() override { return fd_ >= 0 ? &canvas_ : nullptr; }
    // A page recorded for a document that keeps its structure keeps it with the page.
    bool KeepsStructure() const override { return keepsStructure_; }

  private:
    int fd_ = -1;
    std::string path_;
    bool keepsStructure_;
    RecordingCanvas canvas_;
};

}  // namespace

HDC CreateEnhMetaFile(const HDC& reference, const std::string& path, const std::string&) {
    if (path.empty()) return nullptr;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    const PageGeometry geometry = reference ? reference->geometry() : PageGeometry{};
    std::shared_ptr<RecordingJob> job = reference ? reference->recordingJob() : nullptr;
    return std::make_shared<RecordingContext>(geometry, fd, std::move(job), path,
                                              reference && reference->KeepsStructure());
}

bool CloseEnhMetaFile(HDC& recording, Failure* failure) {
    auto* page = dynamic_cast<RecordingContext*>(recording.get());
    if (!page) return false;
    const bool saved = page->Close(failure);
    recording.reset();
    return saved;
}

std::shared_ptr<const RecordedPage> GetEnhMetaFile(const std::string& path, Failure& failure) {
    if (path.empty()) {
        failure = Failure{.problem = "No page file was given."};
        return nullptr;
    }
    return RecordedPage::Load(path, failure);
}

std::shared_ptr<const RecordedPage> GetEnhMetaFile(const std::string& path, std::string& error) {
    Failure failure;
    auto page = GetEnhMetaFile(path, failure);
    if (!page) error = PageFileText(failure);
    return page;
}

std::shared_ptr<const RecordedPage> GetEnhMetaFile(const std::string& path) {
    Failure ignored;
    return GetEnhMetaFile(path, ignored);
}

}  // namespace tp
