#include "ui/Artwork.h"

#include <QImageReader>

// The artwork lives in the window library, whose resources a static link would leave out
// unless they are registered by name.
static void registerArtwork() {
    Q_INIT_RESOURCE(telvoro);
}

namespace telvoro {

QPixmap artwork(const QString& path, const char* format) {
    static const bool registered = (registerArtwork(), true);
    (void)registered;
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace telvoro
