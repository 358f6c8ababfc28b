/*
 * Scales designed lengths by the window font's height over 13. The constructor measures the font
 * once, so a window whose font changes needs new metrics.
 */
#include "ui/DialogMetrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace telvoro {

void placeLabel(QLabel* label, QPoint at) {
    label->move(at);
    label->adjustSize();
}

namespace {
constexpr int kDesignedDpi = 96;
constexpr int kDesignedTextHeight = 13;
} // namespace

QFont DialogMetrics::dialogFont(int characterHeight) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : kDesignedDpi;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // At 120 dots per inch a height of 13 gives 16.25, so 16 pixels.
    font.setPixelSize(qRound(characterHeight * dpi / kDesignedDpi));
    return font;
}

DialogMetrics::DialogMetrics(const QFont& windowFont)
    : m_textHeight(QFontMetrics(windowFont).height()) {}

// Adding 6 makes the truncating division round to nearest: at text height 16, 100 gives 1606 / 13
// = 123.
int DialogMetrics::operator()(int designed) const noexcept {
    // rounds half away from zero, as the designed lengths are all positive
    return (designed * m_textHeight + kDesignedTextHeight / 2) / kDesignedTextHeight;
}

// Width is scaled apart from left, so edges can differ by a pixel from a scaled right edge.
QRect DialogMetrics::rect(int left, int top, int width, int height) const noexcept {
    return {(*this)(left), (*this)(top), (*this)(width), (*this)(height)};
}

QPoint DialogMetrics::point(int left, int top) const noexcept {
    return {(*this)(left), (*this)(top)};
}

} // namespace telvoro
