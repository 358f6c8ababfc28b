/*
 * Builds a modal prompt for one secret and leaves the answer in its widgets: after exec() accepts,
 * the caller reads the typed text and the tick, since the box itself stores nothing.
 */
#include "ui/SecretBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace telvoro {

SecretBox::SecretBox(const QString& gateName, QWidget* parent)
    : QDialog(parent), Prompt(new QLabel(this)), SecretEdit(new QLineEdit(this)),
      RememberBox(new QCheckBox(tr("Remember in the keyring"), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(QStringLiteral("Telvoro"));
    setModal(true);
    //: %1 is the gate's name
    Prompt->setText(tr("The secret of the gate %1:").arg(gateName));
    // Left to detect the format, the label would render a gate name that looks like HTML instead
    // of showing it as written.
    Prompt->setTextFormat(Qt::PlainText);
    SecretEdit->setEchoMode(QLineEdit::Password);
    // what is typed here is a secret: no input method may keep or predict it
    SecretEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                    Qt::ImhNoPredictiveText);
    RememberBox->setChecked(true);
    QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
    // The field starts empty without emitting textChanged, so the first state is set here;
    // clearing the field later disables OK again.
    ok->setEnabled(false);
    connect(SecretEdit, &QLineEdit::textChanged, ok,
            [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Prompt);
    layout->addWidget(SecretEdit);
    layout->addWidget(RememberBox);
    layout->addWidget(Buttons);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace telvoro
