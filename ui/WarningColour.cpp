/*
 * Picks between two fixed ambers by testing the window colour's HSL lightness against a midpoint.
 */
#include "ui/WarningColour.h"

#include <QPalette>

namespace telvoro {

QColor warningColour(const QPalette& palette) {
    constexpr int kHalfLight = 128;
    // Of 0 to 255, 128 already counts as light, 127 as dark.
    const bool lightWindow = palette.color(QPalette::Window).lightness() >= kHalfLight;
    return lightWindow ? QColor(0x8A, 0x4B, 0x00) : QColor(0xFF, 0xC1, 0x4D);
}

} // namespace telvoro
