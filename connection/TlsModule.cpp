#include "connection/TlsSession.h"

#include <dlfcn.h>
#include <mutex>
#include <string>
#include <utility>

namespace telvoro {
namespace {

// Set once by the program before its first TLS send; read under the lock, so that a session
// opened on another thread sees the whole path.
std::mutex modulePathLock;
std::string modulePath;

// Loaded once and kept for the run: a session may outlive any one send, and unloading a
// library that OpenSSL registered exit handlers for is not safe.
OpenTlsSessionFunction loadModule() {
    std::string path;
    {
        const std::scoped_lock lock(modulePathLock);
        path = modulePath;
    }
    if (path.empty()) {
        throw TlsError("can't load the TLS module: no telvoro-tls module is installed");
    }
    // lazy, as a linked library is bound: OpenSSL's thousands of symbols would otherwise all
    // be bound at once, for the few that a send calls
    if (void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
        if (void* entry = ::dlsym(module, kOpenTlsSessionSymbol)) {
            return reinterpret_cast<OpenTlsSessionFunction>(entry);
        }
    }
    const char* why = ::dlerror();
    throw TlsError("can't load the TLS module: " + (why != nullptr ? std::string(why) : path));
}

} // namespace

void setTlsModulePath(std::string path) {
    const std::scoped_lock lock(modulePathLock);
    modulePath = std::move(path);
}

std::unique_ptr<TlsSession> openTlsSession(const std::string& caName,
                                           std::string_view authorities) {
    static const OpenTlsSessionFunction open = loadModule();
    return std::unique_ptr<TlsSession>(
        open(caName.c_str(), authorities.data(), authorities.size()));
}

} // namespace telvoro
