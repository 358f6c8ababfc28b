#pragma once

#include "dispatch/ClientSocket.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace telvoro::testing {

// Stands in for the client socket: writes down every call in order ("deactivate",
// "host <host>", "port <port>", "delivery <gate name>", "activate") and keeps each
// activation's request and delivery terms. Like the
// real one, activation with an empty host raises "No address specified" (after the call has
// been written down).
class RecordingSocket : public ClientSocket {
public:
    void deactivate() override { calls.emplace_back("deactivate"); }
    void setHost(std::string_view newHost) override {
        host = newHost;
        calls.push_back("host " + host);
    }
    void setPort(std::uint16_t port) override { calls.push_back("port " + std::to_string(port)); }
    void setDelivery(const DeliveryTerms& newTerms) override {
        calls.push_back("delivery " + newTerms.gateName);
        terms.push_back(newTerms);
    }
    void activate(std::string request) override {
        calls.emplace_back("activate");
        requests.push_back(std::move(request));
        if (host.empty()) {
            throw std::runtime_error("No address specified");
        }
    }

    std::vector<std::string> calls;
    std::vector<std::string> requests;
    std::vector<DeliveryTerms> terms;

private:
    std::string host;
};

} // namespace telvoro::testing
