#include "cli/Send.h"

#include "cli/Commands.h"
#include "connection/AsyncClientSocket.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/RequestComposer.h"

#include <QCoreApplication>
#include <exception>
#include <ostream>

namespace telvoro::cli {

int sendRequests(const GatewayTable& gateways, const WindowValues& values, std::ostream& out,
                 std::ostream& err, int& argc, char** argv) {
    QCoreApplication application(argc, argv);
    bool failed = false;
    {
        AsyncClientSocket socket;
        QObject::connect(&socket, &AsyncClientSocket::connected,
                         [](AsyncClientSocket*, GateConnection* connection) {
                             connection->sendRequestAndClose();
                         });
        QObject::connect(&socket, &AsyncClientSocket::sent,
                         [&](const std::string& host, std::uint16_t port, std::size_t bytes) {
                             out << "sent " << bytes << " bytes to " << fromWindows1251(host) << ':'
                                 << port << std::endl;
                         });
        QObject::connect(&socket, &AsyncClientSocket::failed, [&](const std::string& message) {
            err << message << std::endl;
            failed = true;
        });
        QObject::connect(&socket, &AsyncClientSocket::idle, &application, &QCoreApplication::quit);

        TCyrCoder coder = windowConverter();
        try {
            sendmessage(gateways, values, coder, FormEncoder{}, socket);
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
