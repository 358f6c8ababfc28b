// The floor for the desktop program's start-up: a Qt Widgets program that shows one empty
// dialog and waits. With --label the dialog holds one label, the least that draws text:
// the reference that shows how much of the gap to the floor is the font system's start.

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
