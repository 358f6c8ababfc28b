// The floor for the desktop program's start-up: a Qt Widgets program that shows a dialog with
// one label (--label), the least that draws text, and waits. Without it the dialog is empty,
// which shows what the font system's start costs every window with text.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        (new QLabel(QStringLiteral("Phone"), &dialog))->move(8, 8);
    }
    dialog.show();
    return app.exec();
}
