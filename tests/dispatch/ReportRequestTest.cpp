// Composition for delivery reports: {reporturl} in a send, each attempt with its own link,
// and the status request, which the gate's host, switches, header lines and secret serve as
// they serve a send.

#include "ExpectThrowMessage.h"
#include "dispatch/RequestComposer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro {
namespace {

// Links numbered in the order asked for.
class CountedLinks final : public ReportLinks {
public:
    ReportLink next() override {
        ++asked;
        return {"http://127.0.0.1:8126/r/T" + std::to_string(asked),
                "hash" + std::to_string(asked)};
    }
    int asked = 0;
};

class NoSecret final : public SecretSource {
public:
    std::string secretOf(const Gateway&) override { return "pa&ss"; }
};

Gateway kannelGate() {
    Gateway gate;
    gate.name = "Kannel";
    gate.host = "127.0.0.1";
    gate.port = 13013;
    gate.referer = "127.0.0.1";
    gate.method = "GET";
    gate.path = "/cgi-bin/sendsms?to={number}&text={text}&dlr-mask=31&dlr-url={reporturl}";
    gate.encoding = "UTF8";
    gate.reportsuffix = "?type=%d&to={number}";
    gate.timeout = 30;
    return gate;
}

TEST(ReportRequest, ReportUrlIsTheLinkAndTheSuffixEscapedAsItsPlaceAsks) {
    const Gateway gate = kannelGate();
    MessageValues values;
    values.phoneNumber = "+7902";
    values.messageText = std::string("hi");
    CountedLinks links;
    NoSecret secrets;
    TCyrCoder coder = sendConverter();
    const GateRequest request =
        composeGateRequest(gate, values, coder, FormEncoder{}, secrets, &links);
    EXPECT_EQ(request.bytes.substr(0, request.bytes.find("\r\n")),
              "GET /cgi-bin/sendsms?to=%2B7902&text=hi&dlr-mask=31&dlr-url="
              "http%3A%2F%2F127%2E0%2E0%2E1%3A8126%2Fr%2FT1%3Ftype%3D%25d%26to%3D%2B7902 HTTP/1.0");
    EXPECT_EQ(request.reportTokenHash, "hash1");

    // a JSON body writes it as the inside of a string, a header line as it is
    Gateway json = gate;
    json.method = "POST";
    json.path = "/send";
    json.bodyformat = "json";
    json.body = R"({"callback": "{reporturl}"})";
    json.reportsuffix = "";
    json.headerscount = 1;
    json.headers[0] = "X-Callback: {reporturl}";
    const GateRequest posted =
        composeGateRequest(json, values, coder, FormEncoder{}, secrets, &links);
    EXPECT_NE(posted.bytes.find("X-Callback: http://127.0.0.1:8126/r/T2\r\n"), std::string::npos);
    EXPECT_TRUE(posted.bytes.ends_with(R"({"callback": "http://127.0.0.1:8126/r/T2"})"));
    EXPECT_EQ(links.asked, 2) << "one link an attempt, however often it is placed";
}

TEST(ReportRequest, EachGateOfTheNameGetsItsOwnLinkAndAGateWithoutOneNone) {
    GatewayTable table;
    table.records[0] = kannelGate();
    table.records[1] = kannelGate();
    table.records[2] = kannelGate();
    table.records[2].path = "/cgi-bin/sendsms";
    table.count = 3;
    MessageValues values;
    values.phoneNumber = "1";
    values.gateText = "Kannel";
    CountedLinks links;
    NoSecret secrets;
    TCyrCoder coder = sendConverter();
    const Composition composition =
        composeDeliveries(table, values, coder, FormEncoder{}, "", secrets, &links);
    ASSERT_EQ(composition.deliveries.size(), 3U);
    EXPECT_EQ(composition.deliveries[0].terms.reportTokenHash, "hash1");
    EXPECT_EQ(composition.deliveries[1].terms.reportTokenHash, "hash2");
    EXPECT_EQ(composition.deliveries[2].terms.reportTokenHash, "");
    EXPECT_EQ(links.asked, 2);
}

TEST(ReportRequest, TheStatusRequestIsTheSendsGateAskedForOneId) {
    Gateway gate = kannelGate();
    gate.tls.state = Switch::State::on;
    gate.port = 8443;
    gate.hostheader.state = Switch::State::on;
    gate.user = "demo";
    gate.secret = "env:X";
    gate.statusmethod = "GET";
    gate.statuspath = "/status?id={id}&to={number}&u={user}&p={secret}&t={text}";
    gate.headerscount = 2;
    gate.headers[0] = "Authorization: Basic {basic}";
    gate.headers[1] = "X-For: {number}{text}{reporturl}";
    gate.cafile = "/etc/ca.pem";
    NoSecret secrets;
    const Delivery status = composeStatusDelivery(gate, "id 7/8", "+7902", "", secrets);
    const std::string head = "GET /status?id=id+7%2F8&to=%2B7902&u=demo&p=";
    EXPECT_EQ(status.bytes, head + "pa%26ss&t={text} HTTP/1.0\r\n"
                                   "Host: 127.0.0.1:8443\r\n"
                                   "Authorization: Basic ZGVtbzpwYSZzcw==\r\n"
                                   "X-For: +7902\r\n"
                                   "\r\n");
    EXPECT_EQ(status.host, "127.0.0.1");
    EXPECT_EQ(status.port, 8443);
    EXPECT_TRUE(status.terms.tls);
    EXPECT_EQ(status.terms.caFile, "/etc/ca.pem");
    EXPECT_TRUE(status.terms.keepsAnswer);
    EXPECT_EQ(status.terms.requestPath, "/status");
    EXPECT_EQ(maskedBytes(status.bytes, status.secretBytes).substr(0, head.size() + 5),
              head + "*****");
    EXPECT_EQ(status.terms.secretForms.front(), "pa&ss");

    gate.statusmethod = "POST";
    gate.headerscount = 0;
    EXPECT_TRUE(composeStatusDelivery(gate, "7", "1", "", secrets)
                    .bytes.ends_with("Content-length: 0\r\n\r\n"));
    gate.host = "";
    EXPECT_THROW_MSG((void)composeStatusDelivery(gate, "7", "1", "", secrets),
                     "No address specified");
}

} // namespace
} // namespace telvoro
