#pragma once

#include "EventLoopWait.h"
#include "LoopbackGate.h"
#include "connection/AsyncClientSocket.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro::testing {

// Whether the process comes back to no more descriptors than `before`; one that another
// thread holds for a moment does not count as kept.
inline ::testing::AssertionResult
holdsNoMoreDescriptorsThan(const std::vector<std::string>& before) {
    std::vector<std::string> now;
    if (waitFor([&] {
            now = openDescriptors();
            return now.size() <= before.size();
        })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(before) << " then " << ::testing::PrintToString(now);
}

// A request as composition makes it: header, Content-length bytes of body, CR LF.
inline std::string requestWithBody(std::string_view body) {
    return "POST /sms/send HTTP/1.0\r\n"
           "Content-type: application/octet-stream\r\n"
           "Referer: gatehost\r\n"
           "Content-length: " +
           std::to_string(body.size()) + "\r\n\r\n" + std::string(body) + "\r\n";
}

inline std::string sampleRequest(std::string_view text = "hello") {
    return requestWithBody("to=89021234567&text=" + std::string(text));
}

// A request with a body of `size` bytes that differ from one position to the next, so a lost
// or repeated piece shows.
inline std::string patternRequest(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        body[i] = static_cast<char>(i % 251);
    }
    return requestWithBody(body);
}

// The terms of a gate named "Gate".
inline DeliveryTerms gateTerms(int timeoutSeconds = 2, std::string replyString = {}) {
    DeliveryTerms terms;
    terms.gateName = "Gate";
    terms.timeoutSeconds = timeoutSeconds;
    terms.replyString = std::move(replyString);
    return terms;
}

// A delivered attempt as the command line prints it: host, port, bytes and the message.
struct Delivered {
    std::string host;
    std::uint16_t port = 0;
    std::size_t bytes = 0;
    std::string statusLine;
    bool operator==(const Delivered&) const = default;
    friend void PrintTo(const Delivered& d, std::ostream* out) {
        *out << d.host << ":" << d.port << " " << d.bytes << " \"" << d.statusLine << "\"";
    }
};

// A socket wired as the window wires it: the connect handler only forwards.
class SocketFixture : public ::testing::Test {
protected:
    void SetUp() override { makeSocket(resolveHost); }

    void makeSocket(HostResolver resolver) {
        socket = std::make_unique<AsyncClientSocket>(nullptr, std::move(resolver));
        QObject::connect(socket.get(), &AsyncClientSocket::connected,
                         [](AsyncClientSocket*, GateAttempt* attempt) { attempt->sendRequest(); });
        QObject::connect(socket.get(), &AsyncClientSocket::attemptEnded,
                         [this](const AttemptReport& report) {
                             reports.push_back(report);
                             switch (report.outcome) {
                             case Outcome::delivered:
                                 delivered.push_back(
                                     {report.host, report.port, report.bytesSent, report.message});
                                 break;
                             case Outcome::notConfirmed:
                                 unconfirmed.push_back(report.message);
                                 break;
                             case Outcome::rejected:
                             case Outcome::notDelivered:
                                 failures.push_back(report.message);
                                 break;
                             }
                         });
    }

    void clearReports() {
        reports.clear();
        delivered.clear();
        unconfirmed.clear();
        failures.clear();
    }

    // What sendmessage does for one gate.
    void send(const std::string& host, std::uint16_t port, std::string request,
              const DeliveryTerms& terms = gateTerms()) {
        socket->deactivate();
        socket->start(Delivery{host, port, terms, std::move(request), {}});
    }

    [[nodiscard]] bool settled() const {
        return waitFor([this] { return socket->pendingAttempts() == 0; });
    }

    // The time until every attempt has ended.
    [[nodiscard]] std::chrono::milliseconds timeToSettle() const {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(settled());
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }

    static bool endedAt(const LoopbackGate& gate, std::size_t connections) {
        return waitFor([&] { return gate.ended() >= connections; });
    }

    std::unique_ptr<AsyncClientSocket> socket;
    std::vector<AttemptReport> reports; // every attempt's, in the order they ended
    std::vector<Delivered> delivered;
    std::vector<std::string> unconfirmed; // the messages of those not confirmed
    std::vector<std::string> failures;    // of those rejected or not delivered
};

} // namespace telvoro::testing
