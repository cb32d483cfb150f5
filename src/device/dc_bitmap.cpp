#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <list>
#include <mutex>

#include "device/dc.h"
#include "kit/resources_p.h"
#include "system/files.h"

namespace tp {

namespace {

// The bitmaps read last. A report draws its logo on every page: read once, it is the same image
// every time, which a page recording then stores once without looking at its pixels again. A
// file changed since (its size, time or identity) is read anew.
class RecentBitmaps {
  public:
    QImage Get(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {};
        const Stamp stamp{st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino, st.st_dev};
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->path != path) continue;
            if (it->stamp == stamp) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->image;
            }
            entries_.erase(it);
            break;
        }
        QImage image(QFile::decodeName(QByteArray::fromStdString(path)));
        if (image.isNull()) return image;
        entries_.push_front({path, stamp, image});
        if (entries_.size() > kKept) entries_.pop_back();
        return image;
    }

  private:
    static constexpr std::size_t kKept = 16;
    struct Stamp {
        off_t size;
        time_t seconds;
        long nanoseconds;
        ino_t inode;
        dev_t device;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        std::string path;
        Stamp stamp;
        QImage image;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
};

}  // namespace

QImage LoadBitmapFile(const std::string& path) {
    if (path.empty()) return {};
    static auto* recent = new RecentBitmaps();
    if (FileExists(path)) return recent->Get(path);
    return LoadResourceImage(GetResources(), path);
}

}  // namespace tp
