#include "dispatch/RequestComposer.h"

#include "ExpectThrowMessage.h"
#include "GateFixture.h"
#include "catalogue/CatalogueSchema.h"
#include "cyrcoder/Windows1251.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace telvoro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// `section` of gates.ini as loaded, added to `table`.
Gateway& addSection(GatewayTable& table, const std::string& section) {
    return table.records[static_cast<std::size_t>(table.count++)] = testing::loadedGate(section);
}

// A gate named `name` at gatehost, its other keys the catalogue's defaults.
Gateway& addGate(GatewayTable& table, std::string_view name) {
    return addSection(table, testing::gateSection(name, {"host=gatehost"}));
}

// The body of a request: what follows the empty line, less its final CR LF. Checks on the way
// that the Content-length names exactly the body's length.
std::string bodyOf(const std::string& request) {
    const auto headerEnd = request.find("\r\n\r\n");
    const auto lengthAt = request.find("Content-length: ");
    EXPECT_NE(headerEnd, std::string::npos);
    EXPECT_NE(lengthAt, std::string::npos);
    // EXPECT does not stop the function, and ASSERT could not be used in one that returns a value.
    // Without this return, the arithmetic below would run on npos.
    if (headerEnd == std::string::npos || lengthAt == std::string::npos) {
        return {};
    }
    // 16 is the length of "Content-length: ". The value is taken up to the empty line, so this
    // also requires that header to be the last one.
    const std::string length = request.substr(lengthAt + 16, headerEnd - lengthAt - 16);
    std::string body = request.substr(headerEnd + 4);
    EXPECT_TRUE(body.ends_with("\r\n"));
    // The closing CR LF is sent but not counted: the worked example announces 39 bytes and sends
    // 41 after the empty line.
    body.resize(body.size() - 2);
    EXPECT_EQ(length, std::to_string(body.size()));
    return body;
}

// The worked gates.ini (GateOne, GateTwo) and gates for the edges of composition.
class RequestComposer : public ::testing::Test {
protected:
    RequestComposer() {
        addSection(*gates, testing::workedGateOneSection());
        addSection(*gates,
                   testing::gateSection("GateTwo", {"host=gatehost", "port=8080", "path=/cgi/sms",
                                                    "method=POST", "russian=lang=ru",
                                                    "flash=flash=1", "numberfield=phone",
                                                    "textfield=text", "encoding=CP1251"}));
        // no encoding key: the catalogue's default
        addSection(*gates,
                   testing::gateSection("GateDefault", {"host=gatehost", "textfield=text"}));
    }

    [[nodiscard]] std::string compose(const Gateway& gate) {
        return composeRequest(gate, values, coder, encoder);
    }
    // As the window sends: each delivery kept, then the failure raised.
    void send(std::string_view gateText) {
        values.gateText = gateText;
        Composition composition =
            composeDeliveries(*gates, values, coder, encoder, "/home/u/.config/telvoro/");
        std::ranges::move(composition.deliveries, std::back_inserter(deliveries));
        composition.raiseFailure();
    }
    // Where each delivery goes: "HOST:PORT GATE".
    [[nodiscard]] std::vector<std::string> destinations() const {
        std::vector<std::string> all;
        for (const Delivery& delivery : deliveries) {
            all.push_back(delivery.host + ":" + std::to_string(delivery.port) + " " +
                          delivery.terms.gateName);
        }
        return all;
    }

    std::unique_ptr<GatewayTable> gates = std::make_unique<GatewayTable>();
    MessageValues values;
    TCyrCoder coder; // as the window's stored settings give it
    FormEncoder encoder;
    std::vector<Delivery> deliveries;

    // Each test gets a fresh fixture, so every one starts from this target. Tests that must prove
    // it untouched first set CP866, which a fallback to the usual value could not imitate.
    void SetUp() override { coder.Target = TCodePage::CP1251; }
};

TEST_F(RequestComposer, WorkedExampleThroughACp1251Gate) {
    values.phoneNumber = "89021234567";
    values.messageText = "Hi there";
    values.russian = true;
    send("GateTwo");

    EXPECT_THAT(destinations(), ElementsAre("gatehost:8080 GateTwo"));
    ASSERT_EQ(deliveries.size(), 1U);
    EXPECT_EQ(deliveries[0].bytes, "POST /cgi/sms HTTP/1.0\r\n"
                                   "Content-type: application/octet-stream\r\n"
                                   "Referer: gatehost\r\n"
                                   "Content-length: 39\r\n"
                                   "\r\n"
                                   "phone=89021234567&lang=ru&text=Hi+there\r\n");
    EXPECT_EQ(deliveries[0].bytes.size(), 146U);
    EXPECT_EQ(coder.Target, TCodePage::CP1251);
}

TEST_F(RequestComposer, WorkedExampleThroughAKoi8rGate) {
    values.phoneNumber = "+7 902 1234567";
    values.messageText = toWindows1251("Привет, мир!");
    send("GateOne");

    EXPECT_THAT(destinations(), ElementsAre("gatehost:80 GateOne"));
    ASSERT_EQ(deliveries.size(), 1U);
    EXPECT_EQ(deliveries[0].bytes,
              "POST /sms/send HTTP/1.0\r\n"
              "Content-type: application/octet-stream\r\n"
              "Referer: gatehost\r\n"
              "Content-length: 59\r\n"
              "\r\n"
              "to=%2B7+902+1234567&body=%F0%D2%C9%D7%C5%D4%2C+%CD%C9%D2%21\r\n");
    EXPECT_EQ(deliveries[0].bytes.size(), 167U);
    EXPECT_EQ(coder.Target, TCodePage::KOI8R);
}

TEST_F(RequestComposer, BuildsTheBody) {
    const struct {
        const char* name;
        const char* gate;
        std::string text;
        bool russian;
        bool flash;
        const char* body;
    } cases[] = {
        {"empty text", "GateTwo", "", false, false, "phone=89021234567&text="},
        // the converter holds a text up to its first zero byte
        {"a zero byte ends the text", "GateTwo", std::string("ab\0cd", 5), false, false,
         "phone=89021234567&text=ab"},
        {"a zero byte ends a converted text", "GateOne", std::string("\xC0\0b", 3), false, false,
         "to=89021234567&body=%E1"},
        {"two lines", "GateTwo", "ab\r\ncd", false, false, "phone=89021234567&text=ab%0D%0Acd"},
        {"both options", "GateTwo", "x", true, true, "phone=89021234567&lang=ru&flash=1&text=x"},
        {"flash only", "GateTwo", "x", false, true, "phone=89021234567&flash=1&text=x"},
        {"options ticked, values empty", "GateOne", "x", true, true, "to=89021234567&body=x"},
        {"form signs in the text", "GateTwo", "a&b=c%", false, false,
         "phone=89021234567&text=a%26b%3Dc%25"},
    };
    values.phoneNumber = "89021234567";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        values.messageText = c.text;
        values.russian = c.russian;
        values.flash = c.flash;
        const Gateway& gate =
            c.gate == std::string_view("GateOne") ? gates->records[0] : gates->records[1];
        EXPECT_EQ(bodyOf(compose(gate)), c.body);
    }
}

// A catalogue value is a ready piece of form data, such as lang=ru, so its signs have to survive.
// The phone is typed by the user: its CR LF, colon and blank are escaped and cannot start a line
// or a field of their own.
TEST_F(RequestComposer, TheCatalogueValuesGoInUnencodedAndThePhoneEncoded) {
    Gateway& gate = gates->records[1];
    gate.russian = "a b&c";
    gate.numberfield = "n o";
    values.russian = true;
    values.phoneNumber = "1\r\nHost: x";
    values.messageText = "t";
    EXPECT_EQ(bodyOf(compose(gate)), "n o=1%0D%0AHost%3A+x&a b&c&text=t");
}

TEST_F(RequestComposer, TheEncodingNamesTheCodePageInAnyLetterCase) {
    const struct {
        const char* encoding;
        const char* encodedA; // the Windows-1251 capital A, C0, once converted and encoded
    } cases[] = {
        {"KOI8R", "%E1"},  {"koi8r", "%E1"},  {"Cp866", "%80"},   {"iso8859", "%B0"},
        {"CP1251", "%C0"}, {"cp1251", "%C0"}, {"Win1251", "%C0"}, {"WIN1251", "%C0"},
    };
    // One byte is enough to tell the code pages apart, as the same letter has a different place in
    // each. The phone stays empty, yet its field is still written as "phone=".
    values.messageText = "\xC0";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        gates->records[1].encoding = c.encoding;
        EXPECT_EQ(bodyOf(compose(gates->records[1])), std::string("phone=&text=") + c.encodedA);
    }
}

TEST_F(RequestComposer, NothingIsCutHoweverLongTheRequest) {
    values.phoneNumber = "89021234567";
    values.messageText = std::string(60, '\xC0');
    // 60 letters at three characters each make 180, and "to=89021234567&body=" adds 20, which
    // gives the length of 200.
    const std::string cyrillic = compose(gates->records[0]);
    EXPECT_THAT(cyrillic, ::testing::HasSubstr("\r\nContent-length: 200\r\n"));
    EXPECT_EQ(bodyOf(cyrillic).size(), 200U);
    // The head is one byte longer than in the worked example through this gate, because the length
    // now has three digits.
    EXPECT_EQ(cyrillic.size(), 107U + 200U + 2U);

    values.messageText = std::string(300, 'a');
    gates->records[1].referer = std::string(100, 'r');
    const std::string latin = compose(gates->records[1]);
    EXPECT_EQ(bodyOf(latin), "phone=89021234567&text=" + std::string(300, 'a'));
}

TEST_F(RequestComposer, TheCodePageNeverDependsOnAnEarlierSend) {
    values.messageText = "\xC0";
    send("GateDefault"); // before any code page has been set
    send("GateOne");
    send("GateDefault"); // after a KOI8R send
    ASSERT_EQ(deliveries.size(), 3U);
    EXPECT_EQ(bodyOf(deliveries[0].bytes), "phone=&text=%C0");
    EXPECT_EQ(bodyOf(deliveries[1].bytes), "to=&body=%E1");
    EXPECT_EQ(bodyOf(deliveries[2].bytes), "phone=&text=%C0");
}

TEST_F(RequestComposer, AnUnknownEncodingRaisesBeforeAnythingIsDelivered) {
    Gateway& gate = gates->records[2];
    coder.Target = TCodePage::CP866;
    for (const char* encoding : {"UTF 8", "", "KOI8-R", "CP 1251", "Win1251 "}) {
        SCOPED_TRACE(encoding);
        gate.encoding = encoding;
        EXPECT_THROW_MSG(send("GateDefault"), "Found error in codepage settings");
    }
    EXPECT_THAT(deliveries, IsEmpty());
    EXPECT_EQ(coder.Target, TCodePage::CP866);
}

// A Send that did nothing at all here would tell the user that nothing went wrong.
TEST_F(RequestComposer, AGateTextThatNamesNoGateRaisesBeforeAnythingIsTouched) {
    gates->records[static_cast<std::size_t>(gates->count)].name = "Unused"; // beyond the count
    coder.Target = TCodePage::CP866;
    for (const char* text : {"GATETWO", "gatetwo", "GateTwo ", "Gate", "", "Unused"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW_MSG(send(text), "No gate named \"" + std::string(text) + "\"");
    }
    EXPECT_THROW_MSG(send("\xD8\xEB\xFE\xE7"), "No gate named \"Шлюз\"");
    EXPECT_THAT(deliveries, IsEmpty());
    EXPECT_EQ(coder.Target, TCodePage::CP866);
}

TEST_F(RequestComposer, EachGateOfTheSameNameGetsItsOwnRequestInTableOrder) {
    addGate(*gates, "GateTwo").host = "second";
    gates->records[3].textfield = "msg";
    values.messageText = "hi";
    send("GateTwo");
    EXPECT_THAT(destinations(), ElementsAre("gatehost:8080 GateTwo", "second:80 GateTwo"));
    ASSERT_EQ(deliveries.size(), 2U);
    EXPECT_EQ(bodyOf(deliveries[0].bytes), "phone=&text=hi");
    EXPECT_EQ(bodyOf(deliveries[1].bytes), "phone=&msg=hi");
}

// A gate without a host fails in one place, with no delivery of its own; an earlier gate of
// the name keeps its delivery, and a later one gets none.
TEST_F(RequestComposer, AnEmptyHostFailsAfterTheEarlierGatesOfTheName) {
    addGate(*gates, "GateTwo").host = "";
    addGate(*gates, "GateTwo").host = "third";
    values.messageText = "hi";
    EXPECT_THROW_MSG(send("GateTwo"), "No address specified");
    EXPECT_THAT(destinations(), ElementsAre("gatehost:8080 GateTwo"));
    ASSERT_EQ(deliveries.size(), 1U);
    EXPECT_EQ(bodyOf(deliveries[0].bytes), "phone=&text=hi");
}

// The form is joined to the path by "?" if there is none yet, by "&" if a query is already there,
// and by nothing if the path ends in either sign. With the form in the request line there is no
// body, and so no Content-type or Content-length.
TEST_F(RequestComposer, AGetGatePutsTheFormIntoTheQuery) {
    const struct {
        const char* path;
        const char* requestLine;
    } cases[] = {
        {"/cgi-bin/sendsms", "get /cgi-bin/sendsms?to=%2B7+902&text=Hi+there HTTP/1.0\r\n"},
        {"/cgi-bin/sendsms?username=u&password=p",
         "get /cgi-bin/sendsms?username=u&password=p&to=%2B7+902&text=Hi+there HTTP/1.0\r\n"},
        {"/send?", "get /send?to=%2B7+902&text=Hi+there HTTP/1.0\r\n"},
        {"/send?user=u&", "get /send?user=u&to=%2B7+902&text=Hi+there HTTP/1.0\r\n"},
        {"", "get ?to=%2B7+902&text=Hi+there HTTP/1.0\r\n"},
    };
    Gateway& gate = gates->records[1];
    // The method is recognised in any letter case.
    gate.method = "get"; // sent as written
    gate.numberfield = "to";
    // Emptied so that the ticked option below adds nothing to the query.
    gate.russian = "";
    values.phoneNumber = "+7 902";
    values.messageText = "Hi there";
    values.russian = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        gate.path = c.path;
        EXPECT_EQ(compose(gate), std::string(c.requestLine) + "Referer: gatehost\r\n\r\n");
    }
    gate.path = "/s";
    // The Host line is optional and stands directly after the request line when switched on.
    gate.hostheader = schema::readSwitch("1");
    EXPECT_EQ(compose(gate), "get /s?to=%2B7+902&text=Hi+there HTTP/1.0\r\n"
                             "Host: gatehost:8080\r\nReferer: gatehost\r\n\r\n");
}

// referer=none leaves the line out, as curl sends none; every other value, the empty one
// too, is the line's value as it always was.
TEST_F(RequestComposer, TheRefererLineIsLeftOutForNoneAlone) {
    const struct {
        const char* referer;
        const char* line;
    } cases[] = {
        {"none", ""},
        {"NoNe", ""},
        {"", "Referer: \r\n"},
        {"none.example", "Referer: none.example\r\n"},
        {"http://gatehost/none", "Referer: http://gatehost/none\r\n"},
    };
    Gateway& gate = gates->records[1];
    values.messageText = "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.referer);
        gate.referer = c.referer;
        gate.method = "POST";
        EXPECT_EQ(compose(gate), "POST /cgi/sms HTTP/1.0\r\nContent-type: "
                                 "application/octet-stream\r\n" +
                                     std::string(c.line) +
                                     "Content-length: 13\r\n\r\nphone=&text=x\r\n");
        gate.method = "GET";
        EXPECT_EQ(compose(gate),
                  "GET /cgi/sms?phone=&text=x HTTP/1.0\r\n" + std::string(c.line) + "\r\n");
    }
}

// The usual port is 443 with TLS and 80 without, so each of them is written out under the other
// scheme. A bare IPv6 address gets brackets, because its colons would run into the port's; one
// that already has them gets no second pair.
TEST_F(RequestComposer, TheHostLineNamesThePortUnlessItIsTheSchemesOwn) {
    const struct {
        const char* host;
        std::uint16_t port;
        const char* tls;
        const char* line;
    } cases[] = {
        {"gatehost", 80, "0", "Host: gatehost"},
        {"gatehost", 8080, "0", "Host: gatehost:8080"},
        {"gatehost", 443, "yes", "Host: gatehost"},
        {"gatehost", 80, "on", "Host: gatehost:80"},
        {"gatehost", 443, "0", "Host: gatehost:443"},
        {"::1", 8080, "0", "Host: [::1]:8080"},
        {"[::1]", 80, "0", "Host: [::1]"},
    };
    Gateway& gate = gates->records[1];
    gate.hostheader = schema::readSwitch("1");
    gate.contenttype = "application/x-www-form-urlencoded";
    values.messageText = "x";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        gate.host = c.host;
        gate.port = c.port;
        gate.tls = schema::readSwitch(c.tls);
        EXPECT_EQ(compose(gate), "POST /cgi/sms HTTP/1.0\r\n" + std::string(c.line) +
                                     "\r\nContent-type: application/x-www-form-urlencoded\r\n"
                                     "Referer: gatehost\r\nContent-length: 13\r\n\r\n"
                                     "phone=&text=x\r\n");
    }
}

// A switch that says neither on nor off stops the send before a byte is composed: a TLS gate
// must never go out in the clear because its value did not parse.
TEST_F(RequestComposer, ASwitchThatIsNeitherOnNorOffIsRefused) {
    Gateway& gate = gates->records[1];
    for (const char* key : {"tls", "hostheader"}) {
        SCOPED_TRACE(key);
        gate.tls = schema::readSwitch(std::string_view(key) == "tls" ? "maybe" : "0");
        gate.hostheader = schema::readSwitch(std::string_view(key) == "hostheader" ? "2" : "0");
        EXPECT_THROW_MSG(send("GateTwo"), "Gate GateTwo: " + std::string(key) +
                                              (std::string_view(key) == "tls" ? "=maybe" : "=2") +
                                              " is neither 0 nor 1");
    }
    EXPECT_TRUE(deliveries.empty());
}

// A sender pays per part: a text that needs more parts than any gate of the name takes goes
// to none of them, not to the gates before the one that refuses.
TEST_F(RequestComposer, ATextOverAGatesMaxpartsGoesToNoGateOfTheName) {
    addGate(*gates, "GateTwo").maxparts = 2;
    gates->records[3].textfield = "msg";
    values.messageText = std::string(307, 'a'); // three parts
    EXPECT_THROW_MSG(send("GateTwo"), "The message needs 3 SMS; gate GateTwo takes at most 2");
    EXPECT_THAT(deliveries, IsEmpty());

    values.messageText.pop_back();
    send("GateTwo");
    EXPECT_EQ(deliveries.size(), 2U);
}

// The text is turned into UTF-8 without the coder, whose target stays as it was. The numero sign
// becomes the three bytes E2 84 96, and the 1 at the end is the digit after it, not part of an
// escape.
TEST_F(RequestComposer, AUtf8GateGetsTheTextAsUtf8) {
    values.messageText = toWindows1251("Привет №1");
    coder.Target = TCodePage::CP866;
    for (const char* encoding : {"UTF8", "utf-8", "Utf8"}) {
        SCOPED_TRACE(encoding);
        gates->records[1].encoding = encoding;
        EXPECT_EQ(bodyOf(compose(gates->records[1])),
                  "phone=&text=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82+%E2%84%961");
    }
    EXPECT_EQ(coder.Target, TCodePage::CP866);
}

TEST_F(RequestComposer, TheDeliveryCarriesTheGatesTerms) {
    Gateway& gate = gates->records[1];
    gate.tls = schema::readSwitch("TRUE");
    gate.cafile = "ca/private.pem";
    gate.timeout = 2;
    gate.replystring = "accepted";
    send("GateTwo");
    ASSERT_EQ(deliveries.size(), 1U);
    const DeliveryTerms& terms = deliveries[0].terms;
    EXPECT_EQ(terms.gateName, "GateTwo");
    EXPECT_TRUE(terms.tls);
    // read where the catalogues were: the socket knows nothing of them
    EXPECT_EQ(terms.caFile, "/home/u/.config/telvoro/ca/private.pem");
    EXPECT_EQ(terms.timeoutSeconds, 2);
    EXPECT_EQ(terms.replyString, "accepted");
    EXPECT_EQ(terms.tag, 0U);
    EXPECT_EQ(terms.requestPath, "/cgi/sms");
    EXPECT_THAT(terms.secretForms, IsEmpty());
    EXPECT_THAT(deliveries[0].secretBytes, IsEmpty());
}

// What the request alone knows goes with the terms, for the report of the attempt.
TEST_F(RequestComposer, TheTermsCarryTheRequestsPathAndTheFormsOfItsSecret) {
    Gateway& gate = gates->records[1];
    gate.path = "/cgi/sms?key={secret}";
    gate.user = "me";
    struct Secret final : SecretSource {
        std::string secretOf(const Gateway&) override { return "a b"; }
    } secret;
    values.gateText = "GateTwo";
    const Composition composition = composeDeliveries(*gates, values, coder, encoder, "", secret);
    EXPECT_FALSE(composition.failure);
    ASSERT_EQ(composition.deliveries.size(), 1U);
    const Delivery& delivery = composition.deliveries[0];
    EXPECT_EQ(delivery.terms.requestPath, "/cgi/sms");
    // base64 of "me:a b"
    EXPECT_THAT(delivery.terms.secretForms, ElementsAre("a b", "a+b", "a b", "a b", "bWU6YSBi"));
    // "a+b" in the path's form escaping, after "POST /cgi/sms?key="
    EXPECT_THAT(delivery.secretBytes, ElementsAre(ByteRange{18, 21}));
}

// The socket takes absolute paths only: a relative one is read where the catalogues are,
// and those found in the working directory are made absolute there.
TEST(DeliveryTerms, MakeTheCafileAbsoluteAndTheReplyStringTheGatesOwn) {
    Gateway gate;
    gate.name = "Gate";
    gate.encoding = "Win1251";
    gate.cafile = "ca.pem";
    EXPECT_EQ(deliveryTerms(gate, "/etc/telvoro/").caFile, "/etc/telvoro/ca.pem");
    // An empty directory means the working directory, and even then the path is made absolute.
    EXPECT_EQ(deliveryTerms(gate, "").caFile,
              (std::filesystem::current_path() / "ca.pem").string());
    gate.cafile = "/opt/ca.pem";
    EXPECT_EQ(deliveryTerms(gate, "/etc/telvoro/").caFile, "/opt/ca.pem");
    // An empty cafile must stay empty. Joined to the directory, it would name the directory itself
    // as the file.
    gate.cafile = "";
    EXPECT_EQ(deliveryTerms(gate, "/etc/telvoro/").caFile, "");

    // "принято", as each encoding writes it
    gate.replystring = "\xEF\xF0\xE8\xED\xFF\xF2\xEE";
    const struct {
        const char* encoding;
        std::string encoded;
    } cases[] = {
        {"Win1251", ""},      {"CP1251", ""},
        {"utf-8", "принято"}, {"KOI8R", "\xD0\xD2\xC9\xCE\xD1\xD4\xCF"},
        {"bogus", ""},
    };
    // The plain reply string stays in Windows-1251 in every case. The encoded one is filled only
    // where the gate would write other bytes, so a Windows-1251 gate leaves it empty. An unknown
    // encoding also leaves it empty and raises nothing here, whereas composing a request with one
    // does raise.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        gate.encoding = c.encoding;
        const DeliveryTerms terms = deliveryTerms(gate, "");
        EXPECT_EQ(terms.replyString, "\xEF\xF0\xE8\xED\xFF\xF2\xEE");
        EXPECT_EQ(terms.encodedReplyString, c.encoded);
    }
}

} // namespace
} // namespace telvoro
