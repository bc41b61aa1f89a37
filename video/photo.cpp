/*
 * Keeps frames as BMP pictures in a "photo" folder under the program's folder: savePhoto decodes a
 * JPEG frame and writes it there, openAlbum shows that folder, and both find it through
 * photoFolder.
 */
#include "video/photo.h"

#include <QDesktopServices>
#include <QDir>
#include <QImage>

namespace vexal::video {

QString photoFolder(const QString& programDir) { return QDir(programDir).filePath(QStringLiteral("photo")); }

bool savePhoto(const Bytes& frame, const QString& programDir, const QString& fileName) {
    QImage image;
    if (frame.empty() || !image.loadFromData(frame.data(), static_cast<int>(frame.size()), "JPG"))
        return false;
    const QString folder = photoFolder(programDir);
    if (!QDir().mkpath(folder))
        return false;
    return image.save(QDir(folder).filePath(fileName), "BMP");
}

bool openAlbum(const QString& programDir, const std::function<bool(const QUrl&)>& open) {
    const QString folder = photoFolder(programDir);
    QDir().mkpath(folder);
    const QUrl url = QUrl::fromLocalFile(folder);
    // An empty `open` falls back to the desktop's default handler for the folder's URL.
    return open ? open(url) : QDesktopServices::openUrl(url);
}

}  // namespace vexal::video
