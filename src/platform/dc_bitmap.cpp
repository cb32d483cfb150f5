#include <QFile>
#include <QImage>

#include "platform/dc.h"
#include "platform/files.h"
#include "platform/resources.h"

namespace tp {

QImage LoadBitmapFile(const std::string& path) {
    if (path.empty()) return {};
    if (FileExists(path)) return QImage(QFile::decodeName(QByteArray::fromStdString(path)));
    return LoadResourceImage(GetResources(), path);
}

}  // namespace tp
