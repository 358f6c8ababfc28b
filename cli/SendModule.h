#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cli/CommandLine.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/WindowValues.h"

#include <iosfwd>
#include <string>

// telvoro-cli's send lives in a module of its own (telvoro-cli-send.so), loaded by `send`
// alone: the event loop and the sockets need Qt Core, whose libraries would otherwise be
// mapped and bound at every start of every command, `count` and `convert` among them. Both
// sides are built from the same tree, so the call may carry C++ objects; what it raises
// comes back as text, so that no exception crosses the module's edge.
namespace telvoro::cli {

// Everything sendMessages() takes, and the TLS module's path, which the send module's own
// copy of the connection must be told.
struct SendCall {
    const Catalogue* catalogue = nullptr;
    const Send* send = nullptr;
    const WindowValues* values = nullptr;
    const std::string* catalogueDirectory = nullptr;
    SecretSource* secrets = nullptr;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    int* argc = nullptr;
    char** argv = nullptr;
    const std::string* tlsModulePath = nullptr;
    std::string* raised = nullptr; // what sendMessages() raised, when kSendRaised is returned
};

// The status that says the send raised, its message in SendCall::raised.
inline constexpr int kSendRaised = -1;

// The module's one entry point, found by the name kSendSymbol: sendMessages() over the call.
using SendFunction = int (*)(const SendCall&) noexcept;
inline constexpr const char* kSendSymbol = "telvoroSendMessages";

// Loads the module at `modulePath` and runs the call through it: sendMessages()'s status,
// or what it raised, raised again. Raises "can't load the send module: REASON" when the
// module cannot be loaded.
[[nodiscard]] int sendThroughModule(const std::string& modulePath, SendCall call);

} // namespace telvoro::cli
