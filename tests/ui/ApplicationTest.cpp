#include "ui/Application.h"

#include "ui/Artwork.h"

#include <QFile>
#include <QImageReader>
#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

TEST(ApplicationTitle, IsTheFileNameCutBeforeItsFirstFullStopWithTheRestInLowerCase) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/opt/tools/SENDER.EXE", "Sender"},
        {"/usr/bin/telvoro", "telvoro"},
        {"/home/me/TelVoro.old.exe", "Telvoro"},
        {"/srv/ОТПРАВКА.bin", "Отправка"},
        {"/srv/.hidden", ""},
        {"relative/X", "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(applicationTitle(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
    }
}

TEST(ErrorBoxText, GainsAFullStopOnlyWhenItsLastByteSortsAfterTheFullStop) {
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"No address specified", "No address specified."},
        {"Asynchronous socket error 111", "Asynchronous socket error 111."},
        {"Already ends.", "Already ends."},
        {"Stop!", "Stop!"},
        {"(in brackets)", "(in brackets)"},
        {"on API 'ASync Lookup'", "on API 'ASync Lookup'"},
        {"a dash -", "a dash -"},
        {"a slash /", "a slash /."},
        {"\xCE\xF8\xE8\xE1\xEA\xE0", "\xCE\xF8\xE8\xE1\xEA\xE0."}, // a Cyrillic last letter
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(withFullStop(c.message), c.shown);
    }
}

// The program decodes its icon itself, to spare start-up the image plugins; what it gets
// must be what Qt's own icon reader makes of the same file.
TEST(Artwork, TheIconDecodesAsQtsIconReaderReadsIt) {
    const QPixmap pixmap = artwork(QStringLiteral(":/MAINICON.ico"), "ICO");
    QFile file(QStringLiteral(":/MAINICON.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QImage ours = decodeIcon16(file.readAll());
    ASSERT_EQ(ours.size(), QSize(32, 32));
    QImageReader reader(QStringLiteral(":/MAINICON.ico"), "ICO");
    const QImage qts = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(qts.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(ours, qts);
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), qts);
    int transparent = 0; // the mask leaves some of the square out, not all of it
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            transparent += qAlpha(ours.pixel(x, y)) == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 32 * 32);
    EXPECT_TRUE(decodeIcon16(QByteArray("not an icon")).isNull());
}

} // namespace
} // namespace telvoro
