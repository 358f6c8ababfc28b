/*
 * Starts a private session bus with its keyring through a script, pointing the home, data and
 * runtime directories into a temporary directory before the start, and takes the bus address from
 * the "bus=" that the script prints.
 */
#include "SessionKeyring.h"

#include "ServerProcess.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

namespace telvoro::testing {

SessionKeyring::SessionKeyring() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(m_home.path().string());
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("dbus-run-session"),
                    {QStringLiteral("--"), supportFile("session-keyring.sh")});
    const QRegularExpression named(QStringLiteral("bus=(\\S+)"));
    m_address = awaitNamed(m_process, named, 20000, "no keyring on a session bus").toStdString();
}

SessionKeyring::~SessionKeyring() {
    // the script ends when its input does, and the session with it
    m_process.closeWriteChannel();
    // Waiting here matters for the order of clean-up: m_home is declared before m_process and so
    // removed after it, once the session has stopped using the directory.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace telvoro::testing
