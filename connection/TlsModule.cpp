#include "connection/TlsSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace telvoro {
namespace {

// Where the module may be: where an install puts it, relative to the running executable (so
// a staged or moved install finds its own), then where this build made it.
QStringList modulePlaces() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(TELVORO_TLS_MODULE_RELATIVE),
            QStringLiteral(TELVORO_TLS_MODULE_BUILT)};
}

// Loaded once and kept for the run: a session may outlive any one send, and unloading a
// library that OpenSSL registered exit handlers for is not safe.
OpenTlsSessionFunction loadModule() {
    std::string reasons;
    for (const QString& place : modulePlaces()) {
        if (!QFileInfo::exists(place)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(place);
        if (void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) {
            if (void* entry = ::dlsym(module, kOpenTlsSessionSymbol)) {
                return reinterpret_cast<OpenTlsSessionFunction>(entry);
            }
        }
        const char* why = ::dlerror();
        reasons.append(reasons.empty() ? "" : "; ")
            .append(why != nullptr ? why : place.toStdString());
    }
    throw TlsError("can't load the TLS module: " +
                   (reasons.empty() ? std::string("no telvoro-tls module is installed") : reasons));
}

} // namespace

std::unique_ptr<TlsSession> openTlsSession(const std::string& caFile) {
    static const OpenTlsSessionFunction open = loadModule();
    return std::unique_ptr<TlsSession>(open(caFile.c_str()));
}

} // namespace telvoro
