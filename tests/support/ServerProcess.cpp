/*
 * Runs helper programs as child processes for the tests and finds out from their output where to
 * reach them; it also makes certificates through the openssl command. The ServerProcess
 * constructor starts the server and leaves the waiting to awaitNamed, whose captured text becomes
 * the port. The certificate methods share make, where only the extra arguments tell an issued
 * certificate from a self-signed one, so an authority has to be made before any certificate that
 * names it as issuer.
 */
#include "ServerProcess.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <stdexcept>

namespace telvoro::testing {

// `pattern` needs a capturing group, since group 1 is the result. Only the current read channel is
// searched, so a caller who wants standard error included merges the channels before the start.
QString awaitNamed(QProcess& process, const QRegularExpression& pattern, int milliseconds,
                   const std::string& what) {
    const QDeadlineTimer deadline(milliseconds);
    QByteArray output;
    while (!deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        // The short wait lets the loop check the deadline and the process state about every 50 ms.
        // Its result is not needed: reading and matching follow either way, so words written just
        // before the process ended still count.
        process.waitForReadyRead(50);
        output += process.readAll();
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            return match.captured(1);
        }
    }
    // When this exception leaves a caller's constructor, that object's destructor does not run, so
    // the child is ended and waited for here.
    process.kill();
    process.waitForFinished();
    throw std::runtime_error(what + ": " + output.toStdString());
}

ServerProcess::ServerProcess(const QString& program, const QStringList& arguments) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    const QRegularExpression named(QStringLiteral("127\\.0\\.0\\.1:([0-9]+)"));
    m_port = static_cast<std::uint16_t>(
        awaitNamed(m_process, named, 10000, program.toStdString() + " named no port").toUInt());
}

ServerProcess::~ServerProcess() {
    m_process.terminate();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString supportFile(const char* name) {
    return QStringLiteral(TELVORO_TEST_SUPPORT_DIR "/") + QString::fromUtf8(name);
}

TestCertificates::TestCertificates(std::filesystem::path directory)
    : m_directory(std::move(directory)) {}

std::string TestCertificates::authority(const std::string& name) const {
    return make(name, {});
}

std::string TestCertificates::certificate(const std::string& name, const std::string& issuer,
                                          const std::string& altNames) const {
    return make(name, {"-CA", QString::fromStdString(path(issuer, ".pem")), "-CAkey",
                       QString::fromStdString(key(issuer)), "-addext",
                       QString::fromStdString("subjectAltName=" + altNames), "-addext",
                       "basicConstraints=critical,CA:FALSE"});
}

std::string TestCertificates::key(const std::string& name) const {
    return path(name, ".key");
}

// One certificate with a new P-256 key, valid for two days: self-signed, or issued by the
// authority that `issuing` names.
std::string TestCertificates::make(const std::string& name, const QStringList& issuing) const {
    const std::string certificate = path(name, ".pem");
    // -nodes leaves the key file unencrypted, so openssl asks for no passphrase.
    QStringList arguments{"req",
                          "-x509",
                          "-new",
                          "-subj",
                          QString::fromStdString("/CN=" + name),
                          "-newkey",
                          "ec",
                          "-pkeyopt",
                          "ec_paramgen_curve:P-256",
                          "-nodes",
                          "-days",
                          "2",
                          "-out",
                          QString::fromStdString(certificate),
                          "-keyout",
                          QString::fromStdString(key(name))};
    arguments << issuing;
    QProcess process;
    process.start("openssl", arguments);
    // The wait also fails when openssl could not be started, so the exit code is looked at only
    // after a real end.
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
    }
    return certificate;
}

std::string TestCertificates::path(const std::string& name, const char* ending) const {
    return (m_directory / (name + ending)).string();
}

} // namespace telvoro::testing
