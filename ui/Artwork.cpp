#include "ui/Artwork.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <cstdint>

// The artwork lives in the window library, whose resources a static link would leave out
// unless they are registered by name.
static void registerArtwork() {
    Q_INIT_RESOURCE(telvoro);
}

namespace telvoro {
namespace {

std::uint32_t le32(const uchar* bytes) {
    return qFromLittleEndian<quint32>(bytes);
}
std::uint16_t le16(const uchar* bytes) {
    return qFromLittleEndian<quint16>(bytes);
}

} // namespace

QImage decodeIcon16(const QByteArray& file) {
    const auto* bytes = reinterpret_cast<const uchar*>(file.constData());
    const auto size = static_cast<std::size_t>(file.size());
    // ICONDIR (6 bytes) and the first ICONDIRENTRY (16): type 1, at least one image
    if (size < 22 || le16(bytes + 2) != 1 || le16(bytes + 4) < 1) {
        return {};
    }
    const std::size_t offset = le32(bytes + 6 + 12);
    // BITMAPINFOHEADER of a 4-bit picture whose height counts the colours and the mask
    if (offset + 40 > size || le32(bytes + offset) != 40 || le16(bytes + offset + 14) != 4 ||
        le32(bytes + offset + 16) != 0) {
        return {};
    }
    const int width = static_cast<int>(le32(bytes + offset + 4));
    const int height = static_cast<int>(le32(bytes + offset + 8)) / 2;
    const std::uint32_t used = le32(bytes + offset + 32);
    const std::size_t colours = used == 0 ? 16 : used;
    const std::size_t palette = offset + 40;
    const std::size_t colourStride = static_cast<std::size_t>((width * 4 + 31) / 32 * 4);
    const std::size_t maskStride = static_cast<std::size_t>((width + 31) / 32 * 4);
    const std::size_t pixels = palette + colours * 4;
    const std::size_t mask = pixels + colourStride * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || colours > 16 ||
        mask + maskStride * static_cast<std::size_t>(height) > size) {
        return {};
    }
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto row = static_cast<std::size_t>(height - 1 - y); // stored bottom up
        for (int x = 0; x < width; ++x) {
            const uchar pair = bytes[pixels + row * colourStride + static_cast<std::size_t>(x / 2)];
            const std::size_t index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
            const bool transparent =
                (bytes[mask + row * maskStride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) &
                1;
            const uchar* quad = bytes + palette + std::min(index, colours - 1) * 4; // B G R 0
            image.setPixel(x, y, transparent ? 0u : qRgb(quad[2], quad[1], quad[0]));
        }
    }
    return image;
}

QPixmap artwork(const QString& path, const char* format) {
    static const bool registered = (registerArtwork(), true);
    (void)registered;
    if (qstrcmp(format, "ICO") == 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            if (const QImage icon = decodeIcon16(file.readAll()); !icon.isNull()) {
                return QPixmap::fromImage(icon);
            }
        }
    }
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace telvoro
