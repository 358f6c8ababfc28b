#include "catalogue/CatalogueLoader.h"
#include "connection/TlsSession.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <vector>

namespace telvoro {
namespace {

// Where the module may be: where an install puts it, relative to the running executable (so
// a staged or moved install finds its own), then where this build made it.
std::vector<std::filesystem::path> modulePlaces() {
    return {std::filesystem::path(programDirectory()) / TELVORO_TLS_MODULE_RELATIVE,
            TELVORO_TLS_MODULE_BUILT};
}

// Loaded once and kept for the run: a session may outlive any one send, and unloading a
// library that OpenSSL registered exit handlers for is not safe.
OpenTlsSessionFunction loadModule() {
    std::string reasons;
    for (const std::filesystem::path& place : modulePlaces()) {
        std::error_code error;
        if (!std::filesystem::exists(place, error)) {
            continue;
        }
        const std::string path = place.string();
        // lazy, as a linked library is bound: OpenSSL's thousands of symbols would otherwise
        // all be bound at once, for the few that a send calls
        if (void* module = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
            if (void* entry = ::dlsym(module, kOpenTlsSessionSymbol)) {
                return reinterpret_cast<OpenTlsSessionFunction>(entry);
            }
        }
        const char* why = ::dlerror();
        reasons.append(reasons.empty() ? "" : "; ").append(why != nullptr ? why : path);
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
