#include "ui/TextOptionActions.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace telvoro {
namespace {

constexpr const char* kLatinKey = "Message/LatinLetters";
constexpr const char* kPlainKey = "Message/PlainPunctuation";

// The settings of the program, where the history box keeps its own.
QSettings settings() {
    return QSettings(QStringLiteral("telvoro"), QStringLiteral("telvoro"));
}

// `action` checkable, ticked as `saved` keeps `key`, and kept there as soon as it changes.
void remember(QAction* action, const QSettings& saved, const char* key) {
    action->setCheckable(true);
    action->setChecked(saved.value(key, false).toBool());
    QObject::connect(action, &QAction::toggled, [key](bool on) { settings().setValue(key, on); });
}

} // namespace

TextOptionActions::TextOptionActions(QObject* parent)
    : QObject(parent), LatinLetters(new QAction(tr("Send in Latin letters"), this)),
      PlainPunctuation(new QAction(tr("Plain quotes and dashes"), this)) {
    // the file read once for both, as the window starts
    const QSettings saved = settings();
    remember(LatinLetters, saved, kLatinKey);
    remember(PlainPunctuation, saved, kPlainKey);
    connect(LatinLetters, &QAction::toggled, this, &TextOptionActions::changed);
    connect(PlainPunctuation, &QAction::toggled, this, &TextOptionActions::changed);
}

TextOptions TextOptionActions::options() const {
    return {.latin = LatinLetters->isChecked(), .plain = PlainPunctuation->isChecked()};
}

void TextOptionActions::addTo(QMenu& menu) const {
    menu.addSeparator();
    menu.addAction(LatinLetters);
    menu.addAction(PlainPunctuation);
}

} // namespace telvoro
