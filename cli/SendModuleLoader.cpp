#include "cli/SendModule.h"

#include <dlfcn.h>
#include <stdexcept>

namespace telvoro::cli {

int sendThroughModule(const std::string& modulePath, SendCall call) {
    // Never closed: Qt registers what it must not lose while the process lives.
    void* module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module != nullptr ? ::dlsym(module, kSendSymbol) : nullptr;
    if (entry == nullptr) {
        const char* why = ::dlerror();
        throw std::runtime_error("can't load the send module: " +
                                 (why != nullptr ? std::string(why) : modulePath));
    }
    std::string raised;
    call.raised = &raised;
    const int status = reinterpret_cast<SendFunction>(entry)(call);
    if (status == kSendRaised) {
        throw std::runtime_error(raised);
    }
    return status;
}

} // namespace telvoro::cli
