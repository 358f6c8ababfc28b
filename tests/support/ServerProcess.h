#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <string>

namespace telvoro::testing {

// A real server of the tests (PHP's, or a script beside this file) in a process of its own on
// 127.0.0.1, ended with the object. The server binds a port of the system's choice and names
// it as "127.0.0.1:PORT" on its standard output or error, so no other process can take the
// port between a choice and the bind.
class ServerProcess {
public:
    // Starts `program` with `arguments` and waits, at most 10 s, until it names its port.
    // Raises std::runtime_error with what the server wrote when it ends or names none by
    // then.
    ServerProcess(const QString& program, const QStringList& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    QProcess m_process;
    std::uint16_t m_port = 0;
};

// Waits, at most `milliseconds`, until what `process` has written (its channels merged) holds
// a match of `pattern`, and returns the match's first captured part. Kills the process and
// raises std::runtime_error("WHAT: " and all it wrote) when it ends or names nothing by then.
QString awaitNamed(QProcess& process, const QRegularExpression& pattern, int milliseconds,
                   const std::string& what);

// The path of a file beside this one, such as "tls_gate.py".
[[nodiscard]] QString supportFile(const char* name);

// Certificate authorities and gate certificates, made at test time by the openssl command in
// `directory`: NAME.pem holds a certificate, NAME.key its key.
class TestCertificates {
public:
    explicit TestCertificates(std::filesystem::path directory);

    // A self-signed authority NAME. Returns the path of NAME.pem.
    std::string authority(const std::string& name) const;
    // A gate's certificate NAME for `altNames` (as "IP:127.0.0.1,DNS:localhost"), issued by
    // the authority `issuer`. Returns the path of NAME.pem.
    std::string certificate(const std::string& name, const std::string& issuer,
                            const std::string& altNames) const;
    [[nodiscard]] std::string key(const std::string& name) const;

private:
    std::string make(const std::string& name, const QStringList& issuing) const;
    [[nodiscard]] std::string path(const std::string& name, const char* ending) const;

    std::filesystem::path m_directory;
};

} // namespace telvoro::testing
