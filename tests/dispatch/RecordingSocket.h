#pragma once

#include "dispatch/ClientSocket.h"

#include <string>
#include <utility>
#include <vector>

namespace telvoro::testing {

// Stands in for the client socket: writes down every call in order ("deactivate",
// "host <host>", "port <port>", "delivery <gate name>", "activate") and keeps each
// activation's request and delivery terms.
class RecordingSocket : public ClientSocket {
public:
    void deactivate() override { calls.emplace_back("deactivate"); }
    void setHost(std::string_view host) override { calls.push_back("host " + std::string(host)); }
    void setPort(std::uint16_t port) override { calls.push_back("port " + std::to_string(port)); }
    void setDelivery(const DeliveryTerms& newTerms) override {
        calls.push_back("delivery " + newTerms.gateName);
        terms.push_back(newTerms);
    }
    void activate(std::string request) override {
        calls.emplace_back("activate");
        requests.push_back(std::move(request));
    }

    std::vector<std::string> calls;
    std::vector<std::string> requests;
    std::vector<DeliveryTerms> terms;
};

} // namespace telvoro::testing
