#pragma once

#include <QFont>
#include <QRect>

class QLabel;

namespace telvoro {

// Moves `label` to `at` and makes it as large as its text, as both windows' labels are.
void placeLabel(QLabel* label, QPoint at);

// The rule that both windows are laid out by: positions and sizes are given in pixels of a
// 96 dots-per-inch screen on which the window font is 13 pixels high.
class DialogMetrics {
public:
    // "MS Sans Serif" with the given character height in pixels at 96 dots per inch, scaled
    // by the screen's density over 96; a sans-serif font of that pixel size where the family
    // is missing.
    [[nodiscard]] static QFont dialogFont(int characterHeight);

    // The metrics of a window whose font is `windowFont`: the factor is its measured text
    // height over 13.
    explicit DialogMetrics(const QFont& windowFont);

    // A designed length scaled by the factor, rounded to the nearest pixel.
    [[nodiscard]] int operator()(int designed) const noexcept;
    [[nodiscard]] QRect rect(int left, int top, int width, int height) const noexcept;
    [[nodiscard]] QPoint point(int left, int top) const noexcept;

private:
    int m_textHeight;
};

} // namespace telvoro
