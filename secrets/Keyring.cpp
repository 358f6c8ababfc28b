/*
 * Forwards keyring calls to a store that lives in a shared library, which store() loads with
 * dlopen() at the first call. Gate names are converted from Windows-1251 to UTF-8 on the way,
 * while secrets pass through unchanged. The path is read only while loading, so
 * setKeyringModulePath() has no effect after a load has succeeded.
 */
#include "secrets/Keyring.h"

#include "cyrcoder/Windows1251.h"
#include "secrets/KeyringStore.h"

#include <dlfcn.h>
#include <stdexcept>
#include <utility>

namespace telvoro {
namespace {

std::string modulePath;

// Loaded once and kept for the run: Qt's D-Bus registers what it must not lose.
KeyringStore& store() {
    // A static whose initializer throws stays uninitialized, so a failed load is tried anew at the
    // next call.
    static KeyringStore* const opened = [] {
        if (modulePath.empty()) {
            throw std::runtime_error(
                "can't load the keyring module: no telvoro-keyring module is installed");
        }
        if (void* module = ::dlopen(modulePath.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
            if (void* entry = ::dlsym(module, kOpenKeyringSymbol)) {
                return reinterpret_cast<OpenKeyringFunction>(entry)();
            }
        }
        // Reached when either dlopen() or dlsym() fails.
        const char* why = ::dlerror();
        throw std::runtime_error("can't load the keyring module: " +
                                 (why != nullptr ? std::string(why) : modulePath));
    }();
    return *opened;
}

} // namespace

void setKeyringModulePath(std::string path) {
    modulePath = std::move(path);
}

namespace keyring {

std::optional<std::string> read(std::string_view name) {
    return store().read(fromWindows1251(name));
}

void write(std::string_view name, std::string_view secret) {
    store().write(fromWindows1251(name), secret);
}

void remove(std::string_view name) {
    store().remove(fromWindows1251(name));
}

CatalogueSecrets::KeyringRead reader() {
    return [](const Gateway& gate) { return read(gate.name.view()); };
}

} // namespace keyring
} // namespace telvoro
