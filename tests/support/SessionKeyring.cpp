#include "SessionKeyring.h"

#include "ServerProcess.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <stdexcept>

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
    const QDeadlineTimer deadline(20000);
    QByteArray output;
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(50);
        output += m_process.readAll();
        const QRegularExpressionMatch match = named.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_address = match.captured(1).toStdString();
            return;
        }
    }
    m_process.kill();
    m_process.waitForFinished();
    throw std::runtime_error("no keyring on a session bus: " + output.toStdString());
}

SessionKeyring::~SessionKeyring() {
    // the script ends when its input does, and the session with it
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace telvoro::testing
