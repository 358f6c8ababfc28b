#pragma once

#include <QPixmap>
#include <QString>

namespace telvoro {

// The picture in the resource `path`, read by Qt's reader for `format` ("BMP") and
// only as that; a null pixmap when it cannot be read so. Naming the format keeps the image
// loader from opening every image plugin to ask whether it reads the file.
[[nodiscard]] QPixmap artwork(const QString& path, const char* format);

} // namespace telvoro
