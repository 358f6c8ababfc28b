#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace telvoro {

// The box that asks for the secret of a gate whose secret is kept in the keyring when the
// keyring holds none: a masked entry and "Remember in the keyring", ticked. exec() returns
// QDialog::Accepted for OK (or Enter) and QDialog::Rejected for Cancel (or Esc); OK takes
// clicks once something is typed.
class SecretBox : public QDialog {
    Q_OBJECT

public:
    // `gateName` as the window shows it.
    explicit SecretBox(const QString& gateName, QWidget* parent = nullptr);

    QLabel* Prompt;
    QLineEdit* SecretEdit;
    QCheckBox* RememberBox;
    QDialogButtonBox* Buttons;
};

} // namespace telvoro
