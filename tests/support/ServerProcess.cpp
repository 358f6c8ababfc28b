#include "ServerProcess.h"

#include "LoopbackGate.h"

#include <QDeadlineTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoro::testing {
namespace {

bool takesConnections(std::uint16_t port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
}

} // namespace

ServerProcess::ServerProcess(const QString& program,
                             const std::function<QStringList(std::uint16_t port)>& arguments)
    : m_port(freeLoopbackPort()) {
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(program, arguments(m_port));
    const QDeadlineTimer deadline(10000);
    while (!takesConnections(m_port)) {
        if (m_process.waitForFinished(20) || m_process.state() == QProcess::NotRunning ||
            deadline.hasExpired()) {
            m_process.kill();
            m_process.waitForFinished();
            throw std::runtime_error(program.toStdString() + " did not listen: " +
                                     m_process.readAllStandardError().toStdString());
        }
    }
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
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + process.readAllStandardError().toStdString());
    }
    return certificate;
}

std::string TestCertificates::path(const std::string& name, const char* ending) const {
    return (m_directory / (name + ending)).string();
}

} // namespace telvoro::testing
