#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace telvoro {

// The About box: the banner, the version, the credit and contact lines, and OK. exec()
// shows it modally (every other window disabled) and returns QDialog::Accepted when it was
// closed with OK (Enter presses OK from anywhere in the box) and QDialog::Rejected when it was
// closed through its frame; Esc leaves it open. When it closes, the window that was active
// before gets the activation back. It is centred on the screen the first time and opens
// where it was last every time after; hiding does not destroy it.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* Version;
    QLabel* Credit;
    QPushButton* OKButton;
    QLabel* Label1;

    int exec() override;
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The program's About box while it runs; null before and after.
extern TAboutBox* AboutBox;

} // namespace telvoro
