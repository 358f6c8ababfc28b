#include "ui/Application.h"

#include "ui/Artwork.h"

#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace telvoro {

QString applicationTitle(const QString& executablePath) {
    const QString fileName = QFileInfo(executablePath).fileName();
    const QString stem = fileName.left(fileName.indexOf(QLatin1Char('.')));
    return stem.left(1) + stem.mid(1).toLower();
}

std::string withFullStop(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    m_title = applicationTitle(applicationFilePath());
    setWindowIcon(QIcon(artwork(QStringLiteral(":/MAINICON.bmp"), "BMP")));
    // Closing the main window issues the ending request itself; no other window ends the run.
    setQuitOnLastWindowClosed(false);
    installTranslation(QLocale::system());
}

bool Application::installTranslation(const QLocale& locale) {
    for (const QString& name : locale.uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English || language.language() == QLocale::C) {
            return false;
        }
        if (m_translator.load(language, QStringLiteral("telvoro"), QStringLiteral("_"),
                              QStringLiteral(":/i18n"))) {
            installTranslator(&m_translator);
            if (m_qtTranslator.load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                installTranslator(&m_qtTranslator);
            }
            return true;
        }
    }
    return false;
}

Application& Application::instance() {
    return *static_cast<Application*>(QCoreApplication::instance());
}

void Application::requestEnd() {
    m_endPending = true;
    QMetaObject::invokeMethod(this, &Application::takeEndRequest, Qt::QueuedConnection);
}

void Application::takeEndRequest() {
    // A box's own loop may take the queued call during start-up, before the main loop runs;
    // the request then stays pending for run(). QCoreApplication::exit() ends every loop
    // that is running, the main loop and any box open inside it.
    if (m_running && m_endPending) {
        QCoreApplication::exit(0);
    }
}

int Application::run(QWidget& mainWindow) {
    mainWindow.show();
    m_running = true;
    if (m_endPending) {
        QMetaObject::invokeMethod(this, &Application::takeEndRequest, Qt::QueuedConnection);
    }
    exec();
    m_running = false;
    m_endPending = false; // taken
    return 0;
}

int execModal(QDialog& box) {
    const QPointer<QWidget> active = QApplication::activeWindow();
    const int result = box.QDialog::exec(); // not an override that calls back here
    // the activation leaves a hidden window only later, from the window system
    const QWidget* now = QApplication::activeWindow();
    if (active != nullptr && (now == nullptr || now == &box)) {
        active->activateWindow();
    }
    return result;
}

void Application::showErrorBox(std::string_view message) {
    // The messages are the system's own words and ours, never catalogue text: the system
    // writes its words (a resolver's or a socket's) in the encoding of the user's locale.
    const std::string text = withFullStop(message);
    QMessageBox box(QMessageBox::Critical, m_title,
                    QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    execModal(box);
}

void Application::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    execModal(box);
}

} // namespace telvoro
