// Photos and the album: a seat's last frame kept as a picture under "photo/" beside the program.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

#include "video/component.h"

namespace vexal::video {

// The album's folder: "photo" in the program's folder.
QString photoFolder(const QString& programDir);

// Decodes the JPEG frame and writes it as a BMP named `fileName` into the album, made when
// missing, so any viewer opens it. False when the frame does not decode or the file is not written.
bool savePhoto(const Bytes& frame, const QString& programDir, const QString& fileName);

// Makes the album when missing and hands it to the desktop's file browser through `open`.
bool openAlbum(const QString& programDir, const std::function<bool(const QUrl&)>& open = {});

}  // namespace vexal::video
