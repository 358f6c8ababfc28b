#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace telvoro::testing {

// A real server of the tests (PHP's, or a script beside this file) in a process of its own on
// 127.0.0.1, ended with the object.
class ServerProcess {
public:
    // Starts `program` with the arguments that `arguments` makes of a free port and waits,
    // at most 10 s, until the port takes connections. Raises std::runtime_error with what the
    // server wrote to its standard error when it ends or does not listen by then.
    ServerProcess(const QString& program,
                  const std::function<QStringList(std::uint16_t port)>& arguments);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    [[nodiscard]] std::uint16_t port() const noexcept { return m_port; }

private:
    QProcess m_process;
    std::uint16_t m_port = 0;
};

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
