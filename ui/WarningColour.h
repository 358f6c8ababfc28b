#pragma once

#include <QColor>

class QPalette;

namespace telvoro {

// The colour of a text that warns without being an error: a send not confirmed, a message
// longer than its gate takes. Qt 6.4's palette has no role for it, so it is one colour of our
// own, amber, dark on a light window and light on a dark one, chosen by the lightness of the
// palette's window colour; either way it keeps a contrast of at least 4.5 to 1 with the window
// of a usual light or dark style.
[[nodiscard]] QColor warningColour(const QPalette& palette);

} // namespace telvoro
