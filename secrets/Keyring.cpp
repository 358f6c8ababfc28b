// The system keyring over the Secret Service, through QtKeychain on Qt's D-Bus.
#include "secrets/Keyring.h"

#include "cyrcoder/Windows1251.h"

#include <QDBusConnection>
#include <QEventLoop>
#include <QString>
#include <qt6keychain/keychain.h>
#include <stdexcept>

namespace telvoro {
namespace {

const QString kService = QStringLiteral("telvoro");

std::string unreachable(std::string_view name) {
    return "No keyring reachable (no session bus): keep the secret of gate " + std::string(name) +
           " in secret=env:NAME or secret=file:PATH instead";
}

// Runs `job` for the gate `name` to its end; whether it found an entry. Raises for every
// failure but a missing entry.
bool run(QKeychain::Job& job, std::string_view name) {
    // without a bus the library would try the plain file it is told not to use, or hang
    if (!QDBusConnection::sessionBus().isConnected()) {
        throw std::runtime_error(unreachable(name));
    }
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // the job starts from the event loop, so it cannot finish before the loop runs
    job.start();
    loop.exec();
    switch (job.error()) {
    case QKeychain::NoError:
        return true;
    case QKeychain::EntryNotFound:
        return false;
    case QKeychain::NoBackendAvailable:
        throw std::runtime_error(unreachable(name));
    default:
        throw std::runtime_error("The keyring refused gate " + std::string(name) + ": " +
                                 job.errorString().toStdString());
    }
}

} // namespace

namespace keyring {

std::optional<std::string> read(std::string_view name) {
    const std::string gate = fromWindows1251(name);
    QKeychain::ReadPasswordJob job(kService);
    if (!run(job, gate)) {
        return std::nullopt;
    }
    // as text, which the keyring's own tools show and edit
    return job.textData().toStdString();
}

void write(std::string_view name, std::string_view secret) {
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(QString::fromUtf8(secret.data(), static_cast<qsizetype>(secret.size())));
    (void)run(job, fromWindows1251(name));
}

void remove(std::string_view name) {
    QKeychain::DeletePasswordJob job(kService);
    (void)run(job, fromWindows1251(name));
}

CatalogueSecrets::KeyringRead reader() {
    return [](const Gateway& gate) { return read(gate.name.view()); };
}

} // namespace keyring
} // namespace telvoro
