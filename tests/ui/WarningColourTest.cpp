/*
 * Holds warningColour to a readable contrast against the palette's window colour, for light and
 * dark windows.
 */
#include "ui/WarningColour.h"

#include <QPalette>
#include <cmath>
#include <gtest/gtest.h>

namespace telvoro {
namespace {

// WCAG 2's relative luminance and contrast ratio.
double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        // Qt's channels run from 0 to 1 and are gamma-encoded; they must be made linear before
        // they can be weighted and summed.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the arguments' order doesn't matter: black and white give
    // 1.05 / 0.05 = 21, equal colours 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(WarningColour, StandsOutFromLightAndDarkWindowsAlike) {
    // Fusion's light window, a dark style's, and the extremes
    for (const QColor window : {QColor(0xEF, 0xEF, 0xEF), QColor(0xFF, 0xFF, 0xFF),
                                QColor(0x2D, 0x2D, 0x2D), QColor(0x00, 0x00, 0x00)}) {
        SCOPED_TRACE(window.name().toStdString());
        QPalette palette;
        palette.setColor(QPalette::Window, window);
        // 4.5 is WCAG's AA minimum for text of normal size.
        EXPECT_GE(contrast(warningColour(palette), window), 4.5);
    }
}

} // namespace
} // namespace telvoro
