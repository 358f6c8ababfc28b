#include "cli/Send.h"

#include "cli/Commands.h"
#include "connection/AsyncClientSocket.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateAnswer.h"
#include "dispatch/RequestComposer.h"

#include <QCoreApplication>
#include <exception>
#include <memory>
#include <ostream>

namespace telvoro::cli {

int sendRequests(const GatewayTable& gateways, const WindowValues& values,
                 const std::string& catalogueDirectory, std::optional<int> timeout,
                 SecretSource& secrets, std::ostream& out, std::ostream& err, int& argc,
                 char** argv) {
    QCoreApplication application(argc, argv);
    std::unique_ptr<GatewayTable> overridden;
    if (timeout) {
        overridden = std::make_unique<GatewayTable>(gateways);
        for (std::int32_t i = 0; i < overridden->count; ++i) {
            overridden->records[static_cast<std::size_t>(i)].timeout = *timeout;
        }
    }
    bool failed = false;
    {
        AsyncClientSocket socket;
        socket.setCatalogueDirectory(catalogueDirectory);
        QObject::connect(
            &socket, &AsyncClientSocket::connected,
            [](AsyncClientSocket*, GateConnection* connection) { connection->sendRequest(); });
        QObject::connect(&socket, &AsyncClientSocket::delivered,
                         [&](const std::string& host, std::uint16_t port, std::size_t bytes,
                             const std::string& statusLine) {
                             out << "sent " << bytes << " bytes to " << endpointText(host, port)
                                 << ": " << (statusLine.empty() ? "no answer" : statusLine)
                                 << std::endl;
                         });
        QObject::connect(&socket, &AsyncClientSocket::failed, [&](const std::string& message) {
            err << message << std::endl;
            failed = true;
        });
        QObject::connect(&socket, &AsyncClientSocket::idle, &application, &QCoreApplication::quit);

        TCyrCoder coder = sendConverter();
        try {
            sendmessage(overridden ? *overridden : gateways, values, coder, FormEncoder{}, socket,
                        secrets);
        } catch (const std::exception& error) {
            err << error.what() << std::endl;
            failed = true;
        }
        // The attempts report from the event loop only, so none can end before it runs.
        if (socket.pendingAttempts() > 0) {
            QCoreApplication::exec();
        }
    }
    return failed ? 1 : 0;
}

} // namespace telvoro::cli
