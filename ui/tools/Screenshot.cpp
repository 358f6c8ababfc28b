// Pictures of the two windows for the README: the main window with a number and a message
// typed in, on the catalogues of a directory, and the About box.
//
//     telvoro_screenshot <catalogue directory> <output directory> [LANGUAGE]
//
// writes main-window.png and about-box.png into the output directory; with a LANGUAGE (ru),
// main-window-LANGUAGE.png, the main window in that language. Run it under a real display
// (scripts/screenshot uses xvfb-run), so that fonts render as on a desktop, and in the C
// locale, which the pictures without a LANGUAGE show.

#include "ui/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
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
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <catalogue directory> <output directory> [LANGUAGE]\n",
                     argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString language = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!language.isEmpty() && !app.installTranslation(QLocale(language))) {
        std::fprintf(stderr, "no translation for %s\n", argv[3]);
        return 1;
    }
    telvoro::TForm1 form(QDir(QString::fromLocal8Bit(argv[1])).absolutePath().toStdString() + "/");
    form.SMSText->setPlainText(QString::fromUtf8("Привет! Meet you at seven."));
    form.PhoneNum->setText(QStringLiteral("89011234567"));
    form.isRus->setChecked(true);
    form.SMSText->setFocus();
    if (!language.isEmpty()) {
        return save(form, output.filePath(QStringLiteral("main-window-%1.png").arg(language))) ? 0
                                                                                               : 1;
    }
    if (!save(form, output.filePath(QStringLiteral("main-window.png")))) {
        return 1;
    }
    form.hide();
    telvoro::TAboutBox about;
    return save(about, output.filePath(QStringLiteral("about-box.png"))) ? 0 : 1;
}
