// Pictures of the windows for the README: the main window with a number and a message typed
// in, on the catalogues of a directory, the About box, and the history box over a record of
// a few sends made up for it.
//
//     telvoro_screenshot <catalogue directory> <output directory> [LANGUAGE]
//
// writes main-window.png, about-box.png and history-box.png into the output directory; with a
// LANGUAGE (ru),
// main-window-LANGUAGE.png, the main window in that language. Run it under a real display
// (scripts/screenshot uses xvfb-run), so that fonts render as on a desktop, and in the C
// locale, which the pictures without a LANGUAGE show.

#include "history/SentLog.h"
#include "ui/Application.h"
#include "ui/HistoryBox.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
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

// A record of a few sends of an afternoon, in `directory`; returns its path.
std::string madeUpRecord(const QTemporaryDir& directory) {
    using namespace std::chrono_literals;
    const std::string path = directory.filePath(QStringLiteral("sent.log")).toStdString();
    telvoro::SentLog log(path);
    const auto day = std::chrono::sys_days(std::chrono::year(2026) / 12 / 20);
    const struct {
        std::chrono::minutes at;
        const char* number;
        const char* gate;
        const char* outcome;
        const char* status;
        const char* error;
    } sends[] = {
        {14h + 31min, "89021234567", "Northwind Web", "delivered", "HTTP/1.0 200 OK", ""},
        {14h + 32min, "89111234567", "Reka Form", "unconfirmed", "", "no answer within 30 s"},
        {14h + 40min, "89011234567", "Northwind Web", "rejected", "HTTP/1.1 403 Forbidden",
         "Gate Northwind Web answered \"HTTP/1.1 403 Forbidden\""},
        {14h + 41min, "89011234567", "Northwind HTTP API", "delivered", "HTTP/1.0 200 OK", ""},
        {14h + 45min, "89021234567", "Northwind Reports", "delivered", "HTTP/1.1 200 OK", ""},
    };
    for (const auto& send : sends) {
        telvoro::SentRecord record;
        record.time = day + send.at;
        record.number = send.number;
        record.gate = send.gate;
        record.outcome = send.outcome;
        record.status = send.status;
        record.error = send.error;
        record.text = "Привет! Meet you at seven.";
        if (std::string_view(send.gate) == "Northwind Reports") {
            record.id = "demo-5";
        }
        log.append(record);
    }
    // the last send's report, as its gate gave it
    telvoro::ReportRecord report;
    report.time = day + 14h + 46min;
    report.report = "delivered";
    report.state = "DELIVRD";
    report.gate = "Northwind Reports";
    report.id = "demo-5";
    report.number = "89021234567";
    log.append(report);
    return path;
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
    if (!save(about, output.filePath(QStringLiteral("about-box.png")))) {
        return 1;
    }
    about.hide();
    const QTemporaryDir state;
    telvoro::HistoryBox history(madeUpRecord(state));
    return save(history, output.filePath(QStringLiteral("history-box.png"))) ? 0 : 1;
}
