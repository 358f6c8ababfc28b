#pragma once

#include "letters/TextOptions.h"

#include <QObject>

class QAction;
class QMenu;

namespace telvoro {

// The window's two ways to make a message fit fewer SMS, "Send in Latin letters"
// (latinLetters) and "Plain quotes and dashes" (plainPunctuation): checkable items that the
// counter's and the message field's context menus both hold, each kept with the program's
// settings (QSettings) as soon as it changes and read back by the next window; off until
// the user ticks them, so that no text changes unless asked.
class TextOptionActions final : public QObject {
    Q_OBJECT

public:
    explicit TextOptionActions(QObject* parent = nullptr);

    QAction* LatinLetters;
    QAction* PlainPunctuation;

    // What the items ask for now.
    [[nodiscard]] TextOptions options() const;
    // Appends both items to `menu`, after a separator.
    void addTo(QMenu& menu) const;

signals:
    // Either item was ticked or cleared, by the user or by a program.
    void changed();
};

} // namespace telvoro
