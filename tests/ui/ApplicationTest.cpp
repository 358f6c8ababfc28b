/*
 * Checks how the program's title is derived from its path, when an error message gains a full
 * stop, and what the icon's stored picture holds. The first two run tables of cases, with a trace
 * that names the failing one.
 */
#include "ui/Application.h"

#include "ui/Artwork.h"

#include <QImage>
#include <QSet>
#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

// Only the part after the last slash counts, and its first letter keeps its case: "SENDER.EXE" is
// cut to "SENDER" and becomes "Sender", while "telvoro" stays as it is. A name that starts with a
// full stop has nothing before it and gives an empty title.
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

// The last byte is compared with '.', 0x2E: '-' is 0x2D and adds nothing, '/' is 0x2F and gains
// the stop. Bytes count as unsigned, so the final 0xE0 sorts after it too; as a signed char it
// would be negative. An empty message stays empty.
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

// MAINICON: one picture of 32 x 32 pixels in 16 colours whose mask leaves some of the square
// out, each pixel either shown or not.
TEST(Artwork, TheIconIsThirtyTwoPixelsSquareInSixteenColoursWithATransparencyMask) {
    const QImage stored = artwork(QStringLiteral(":/MAINICON.bmp"), "BMP").toImage();
    ASSERT_EQ(stored.size(), QSize(32, 32));
    // ARGB32 gives each pixel an explicit alpha value, which the mask checks below read.
    const QImage icon = stored.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    int transparent = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            EXPECT_TRUE(qAlpha(pixel) == 0 || qAlpha(pixel) == 255) << x << ',' << y;
            transparent += qAlpha(pixel) == 0 ? 1 : 0;
            // Transparent pixels are left out, so that the colour behind the mask does not count
            // towards the 16.
            if (qAlpha(pixel) != 0) {
                colours.insert(pixel);
            }
        }
    }
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 32 * 32);
    EXPECT_LE(colours.size(), 16);
    // The same file asked for as PNG gives a null picture, so the format passed in is binding.
    EXPECT_TRUE(artwork(QStringLiteral(":/MAINICON.bmp"), "PNG").isNull());
}

} // namespace
} // namespace telvoro
