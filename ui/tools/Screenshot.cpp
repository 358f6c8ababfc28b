// Pictures of the two windows for the README: the main window with a number and a message
// typed in, on the catalogues of a directory, and the About box.
//
//     telvoro_screenshot <catalogue directory> <output directory>
//
// writes main-window.png and about-box.png into the output directory. Run it under a real
// display (scripts/screenshot uses xvfb-run), so that fonts render as on a desktop.

#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>

namespace {

bool save(QWidget& window, const QString& path) {
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window never showed\n");
        return false;
    }
    QTest::qWait(200);
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    telvoro::Application app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <catalogue directory> <output directory>\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    telvoro::TForm1 form(QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/");
    form.SMSText->setPlainText(QString::fromUtf8("Привет! Meet you at seven."));
    form.PhoneNum->setText(QStringLiteral("89011234567"));
    form.isRus->setChecked(true);
    form.SMSText->setFocus();
    if (!save(form, output.filePath(QStringLiteral("main-window.png")))) {
        return 1;
    }
    form.hide();
    telvoro::TAboutBox about;
    return save(about, output.filePath(QStringLiteral("about-box.png"))) ? 0 : 1;
}
