#include "cli/Send.h"

#include "connection/AsyncClientSocket.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/HostAddress.h"
#include "dispatch/Outcome.h"
#include "dispatch/RequestComposer.h"

#include <QCoreApplication>
#include <exception>
#include <memory>
#include <ostream>

namespace telvoro::cli {
namespace {

void print(const AttemptReport& report, std::ostream& out, std::ostream& err) {
    const auto sent = [&]() -> std::ostream& {
        return out << "sent " << report.bytesSent << " bytes to "
                   << endpointText(report.host, report.port) << ": ";
    };
    switch (report.outcome) {
    case Outcome::delivered:
        sent() << report.message << std::endl;
        break;
    case Outcome::notConfirmed:
        sent() << "not confirmed: " << report.message << std::endl;
        break;
    case Outcome::rejected:
    case Outcome::notDelivered:
        err << report.message << std::endl;
        break;
    }
}

[[nodiscard]] int exitStatus(Outcome worst) {
    switch (worst) {
    case Outcome::delivered:
        return kAllDelivered;
    case Outcome::notConfirmed:
        return kSomeNotConfirmed;
    case Outcome::rejected:
    case Outcome::notDelivered:
        break;
    }
    return kSomeFailed;
}

} // namespace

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
    Outcome worst = Outcome::delivered;
    {
        AsyncClientSocket socket;
        QObject::connect(&socket, &AsyncClientSocket::connected,
                         [](AsyncClientSocket*, GateAttempt* attempt) { attempt->sendRequest(); });
        QObject::connect(&socket, &AsyncClientSocket::attemptEnded,
                         [&](const AttemptReport& report) {
                             print(report, out, err);
                             worst = leastGood(worst, report.outcome);
                         });
        QObject::connect(&socket, &AsyncClientSocket::idle, &application, &QCoreApplication::quit);

        TCyrCoder coder = sendConverter();
        try {
            sendmessage(overridden ? *overridden : gateways, values, coder, FormEncoder{}, socket,
                        catalogueDirectory, secrets);
        } catch (const std::exception& error) {
            err << error.what() << std::endl;
            worst = Outcome::notDelivered;
        }
        // The attempts report from the event loop only, so none can end before it runs.
        if (socket.pendingAttempts() > 0) {
            QCoreApplication::exec();
        }
    }
    return exitStatus(worst);
}

} // namespace telvoro::cli
