#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace telvoro {

// The picture in the resource `path`, read as `format` ("ICO", "BMP") and only as that;
// a null pixmap when it cannot be read so. Naming the format keeps the image loader from
// opening every image plugin to ask whether it reads the file, and an icon of 16 colours is
// decoded here, without the icon plugin: both would cost start-up time.
[[nodiscard]] QPixmap artwork(const QString& path, const char* format);

// The first picture of an icon file when it holds 16 colours (4 bits a pixel) with its
// transparency mask, as the program's own icon does; a null image for any other file.
[[nodiscard]] QImage decodeIcon16(const QByteArray& file);

} // namespace telvoro
