#pragma once

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

class QDialog;
class QLocale;
class QWidget;

namespace telvoro {

// The title that an executable of this path gives the program: the file name without its
// directory, cut before its first full stop, every character after the first in lower case
// ("/opt/SENDER.EXE" gives "Sender", "telvoro" gives "telvoro").
[[nodiscard]] QString applicationTitle(const QString& executablePath);

// The error box's text for an error message of Windows-1251 bytes: the message with a full
// stop added when its last byte sorts after "." ("No gate" gains one, "Done." and "(x)" do
// not); an empty message stays empty.
[[nodiscard]] std::string withFullStop(std::string_view message);

// The one application object of the process: its title and icon, the ending request, and
// the boxes through which the program speaks to the user.
class Application : public QApplication {
    Q_OBJECT

public:
    // Takes the title from the running executable's file name, the icon MAINICON, and the
    // translation for the system's languages (installTranslation).
    Application(int& argc, char** argv);

    // Installs the window's translation for the first of `locale`'s user-interface languages
    // that the program speaks, with Qt's own for the same language where the system has it.
    // English, in which the texts are written, ends the search with no translation, as does
    // the C locale. Returns whether a translation was installed.
    bool installTranslation(const QLocale& locale);

    // The running application object; only valid while one exists.
    [[nodiscard]] static Application& instance();

    [[nodiscard]] const QString& title() const noexcept { return m_title; }

    // The ending request. It never interrupts the code that runs: the request stays pending
    // until the main loop takes it, which it does as soon as it runs. A request issued before
    // the loop starts (during start-up, from a message box) is taken when the loop starts;
    // one issued while the loop runs ends it and every box open inside it.
    void requestEnd();

    // Shows `mainWindow` and runs the main loop until it takes an ending request. Returns
    // the exit code, 0.
    int run(QWidget& mainWindow);

    // The error box: `message` (in the locale's encoding) under the full-stop rule, with the stop
    // icon, one OK button and the title as caption, modal for the whole application.
    // Returns once the user has closed it.
    void showErrorBox(std::string_view message);

    // A message box centred on the screen with `text`, one OK button, no icon and the title
    // as caption. Returns once the user has closed it.
    void showMessage(const QString& text);

private:
    void takeEndRequest();

    QString m_title;
    QTranslator m_translator;
    QTranslator m_qtTranslator;
    bool m_endPending = false;
    bool m_running = false;
};

// Runs `box` modally, every other window disabled, and returns its result. When the box is
// still the active window as it closes, the window that was active before it opened is made
// active again, so the keyboard goes on working there, without a window manager too.
int execModal(QDialog& box);

// The one place where an error leaves an event handler: runs `handler` and turns any
// std::exception that it raises into the error box, so that no exception crosses Qt's event
// dispatch and the program goes on.
template <typename Handler>
void guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        Application::instance().showErrorBox(error.what());
    }
}

} // namespace telvoro
