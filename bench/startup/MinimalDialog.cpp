// The floor for the desktop program's start-up: a Qt Widgets program that shows a dialog with
// one label (--label), the least that draws text, and waits. Without it the dialog is empty,
// which shows what the font system's start costs every window with text. With --controls it
// holds the kinds of controls the main window has, at its size and without any of its logic:
// what the toolkit's controls themselves cost, beside what the program adds to them.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstring>

namespace {

void addControls(QDialog& dialog) {
    dialog.setFixedSize(355, 219);
    (new QPlainTextEdit(&dialog))->setGeometry(0, 0, 355, 89);
    auto* numbers = new QGroupBox(&dialog);
    numbers->setGeometry(0, 89, 355, 81);
    (new QLabel(QStringLiteral("Phone"), numbers))->move(8, 16);
    (new QLineEdit(numbers))->setGeometry(48, 12, 121, 21);
    (new QLabel(QStringLiteral("Gate"), numbers))->move(8, 48);
    auto* gates = new QComboBox(numbers);
    gates->setLineEdit(new QLineEdit);
    gates->addItems({QStringLiteral("Northwind Web"), QStringLiteral("Northwind SMTP")});
    gates->setGeometry(48, 44, 121, 21);
    (new QLabel(QStringLiteral("Operator"), numbers))->move(200, 16);
    auto* operatorName = new QLineEdit(numbers);
    operatorName->setReadOnly(true);
    operatorName->setGeometry(252, 12, 97, 21);
    (new QCheckBox(QStringLiteral("Russian"), numbers))->move(208, 36);
    (new QCheckBox(QStringLiteral("Flash SMS"), numbers))->move(208, 54);
    auto* bottom = new QGroupBox(&dialog);
    bottom->setGeometry(0, 170, 355, 49);
    (new QLabel(QStringLiteral("?"), bottom))->move(0, 24);
    (new QLabel(QStringLiteral("44 left · 1 SMS"), bottom))->move(60, 16);
    (new QPushButton(QStringLiteral("Send"), bottom))->setGeometry(144, 8, 75, 25);
    (new QLabel(QStringLiteral("History"), bottom))->move(224, 35);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        (new QLabel(QStringLiteral("Phone"), &dialog))->move(8, 8);
    } else if (argc > 1 && std::strcmp(argv[1], "--controls") == 0) {
        addControls(dialog);
    }
    dialog.show();
    return app.exec();
}
