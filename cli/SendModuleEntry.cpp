// The send module's entry point; see cli/SendModule.h.
#include "cli/Send.h"
#include "cli/SendModule.h"
#include "connection/TlsSession.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) int
telvoroSendMessages(const telvoro::cli::SendCall& call) noexcept {
    try {
        telvoro::setTlsModulePath(*call.tlsModulePath);
        return telvoro::cli::sendMessages(*call.catalogue, *call.send, *call.values,
                                          *call.catalogueDirectory, *call.secrets, *call.out,
                                          *call.err, *call.argc, call.argv);
    } catch (const std::exception& error) {
        *call.raised = error.what();
    } catch (...) {
        *call.raised = "The send failed for a reason it could not name";
    }
    return telvoro::cli::kSendRaised;
}
