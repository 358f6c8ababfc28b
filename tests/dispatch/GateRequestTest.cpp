// Composition for the gates of today: bodies of their own, header lines, secrets.

#include "ExpectThrowMessage.h"
#include "GateFixture.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/RequestComposer.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace telvoro {
namespace {

// Gives one secret and counts how often it was asked for.
class FixedSecret final : public SecretSource {
public:
    explicit FixedSecret(std::string secret) : m_secret(std::move(secret)) {}
    std::string secretOf(const Gateway&) override {
        // Counting the calls lets a test prove that the source is left alone when no template
        // needs the secret, since a real source may have to read a file or a keyring.
        ++asked;
        return m_secret;
    }
    int asked = 0;

private:
    std::string m_secret;
};

// The fixture shares its name with the type that composeGateRequest returns. Inside the fixture
// and its tests the plain name means the fixture, so the result type has to be written as
// telvoro::GateRequest.
class GateRequest : public ::testing::Test {
protected:
    GateRequest() {
        // Keys count header lines from 1 and the array from 0: header_1 here is gate.headers[0] in
        // the tests below, and refusals name it header_1.
        gate = testing::loadedGate(testing::gateSection(
            "Api", {"host=api.example", "path=/v1/sms", "encoding=UTF8", "bodyformat=json",
                    R"(body={"to": "{number}", "text": "{text}"})", "user=alice", "secret=env:X",
                    "headerscount=1", "header_1=Authorization: Basic {basic}"}));
        values.phoneNumber = "89021234567";
        // The values are held in Windows-1251 while the gate asks for UTF8, so the expected bodies
        // show the conversion as well as the escaping of the quotes.
        values.messageText = toWindows1251("Привет \"мир\"");
    }

    // Each call takes a fresh converter but the same secrets, so secrets.asked adds up over all
    // calls within one test.
    [[nodiscard]] telvoro::GateRequest compose() {
        TCyrCoder coder = sendConverter();
        return composeGateRequest(gate, values, coder, FormEncoder{}, secrets);
    }

    Gateway gate;
    MessageValues values;
    FixedSecret secrets{"open sesame"};
};

TEST_F(GateRequest, AJsonBodyGoesAsItStandsAfterTheHeaderLines) {
    // The expected body is UTF-8, where a Cyrillic letter takes two bytes. Content-length is
    // therefore compared with body.size(), a count of bytes and not of letters.
    const std::string body = R"({"to": "89021234567", "text": "Привет \"мир\""})";
    const telvoro::GateRequest request = compose();
    const std::string head = "POST /v1/sms HTTP/1.0\r\n"
                             "Content-type: application/json\r\n"
                             "Referer: api.example\r\n"
                             "Authorization: Basic ";
    // base64 of "alice:open sesame"
    EXPECT_EQ(request.bytes, head + "YWxpY2U6b3BlbiBzZXNhbWU=\r\nContent-length: " +
                                 std::to_string(body.size()) + "\r\n\r\n" + body);
    // A range runs from its first byte to one past its last. "alice:open sesame" is 17 bytes,
    // which base64 pads to 6 groups of 4, hence 24.
    EXPECT_EQ(request.secretBytes, (std::vector<ByteRange>{{head.size(), head.size() + 24}}));
    // Masking puts one asterisk for each byte, so the length of the request and the place of
    // everything after the secret stay as they were.
    EXPECT_EQ(maskedBytes(request.bytes, request.secretBytes),
              head + std::string(24, '*') + "\r\nContent-length: " + std::to_string(body.size()) +
                  "\r\n\r\n" + body);
    EXPECT_EQ(secrets.asked, 1);
}

TEST_F(GateRequest, TheSecretInTheBodyIsMarkedWhereItLandsAfterTheHeader) {
    // With no header line left, the body is the one place of the secret, and its range must count
    // from the start of the request, not of the body.
    gate.headerscount = 0;
    gate.body = R"({"key": "{secret}", "to": "{number}"})";
    const telvoro::GateRequest request = compose();
    const std::size_t at = request.bytes.find("open sesame");
    ASSERT_NE(at, std::string::npos);
    // "open sesame" holds nothing that JSON escapes, so it lands as the same 11 bytes that were
    // searched for.
    EXPECT_EQ(request.secretBytes, (std::vector<ByteRange>{{at, at + 11}}));
}

// What the report of the attempt masks in the gate's words, and the path that a redirect to
// https is compared with.
TEST_F(GateRequest, ListsEveryFormTheSecretMayGoOutInAndThePathItWentTo) {
    // The secret now goes out twice, form-encoded in the path and inside {basic} of the header
    // line that the fixture set.
    gate.path = "/v1/{user}/sms?key={secret}";
    const struct {
        const char* name;
        std::string secret;
        // The order counts in the comparison: as it is, form-encoded, JSON-escaped, XML-escaped,
        // then the base64 of user, colon and secret. A form that cannot exist is left out, so the
        // control byte yields four.
        std::vector<std::string> forms;
    } cases[] = {
        {"markup, quotes, a blank and a backslash",
         "p&ss \"w<rd\\",
         {"p&ss \"w<rd\\", "p%26ss+%22w%3Crd%5C", "p&ss \\\"w<rd\\\\", "p&amp;ss &quot;w&lt;rd\\",
          "YWxpY2U6cCZzcyAidzxyZFw="}},
        // XML cannot carry the byte 01: no request carried it so
        {"a control byte", "a\x01", {"a\x01", "a%01", "a\\u0001", "YWxpY2U6YQE="}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A source of its own for each case keeps the fixture's counter at 0, which the last check
        // of this test relies on.
        FixedSecret secret(c.secret);
        TCyrCoder coder = sendConverter();
        const telvoro::GateRequest request =
            composeGateRequest(gate, values, coder, FormEncoder{}, secret);
        EXPECT_EQ(request.secretForms, c.forms);
        // The path has its placeholders filled in but ends before the question mark, so the secret
        // in the query is not part of it.
        EXPECT_EQ(request.path, "/v1/alice/sms");
    }
    // The body never named the secret, so without the query and the header line nothing does: no
    // forms are listed and the source is not asked.
    gate.path = "/v1/sms";
    gate.headerscount = 0;
    const telvoro::GateRequest plain = compose();
    EXPECT_EQ(plain.secretForms, std::vector<std::string>{});
    EXPECT_EQ(plain.path, "/v1/sms");
    EXPECT_EQ(secrets.asked, 0);
}

TEST_F(GateRequest, AFormGateTakesHeaderLinesBeforeItsContentLength) {
    // An empty body with bodyformat=form makes the composer build the body from numberfield and
    // textfield.
    gate.body = "";
    gate.bodyformat = "form";
    gate.contenttype = "application/x-www-form-urlencoded";
    gate.numberfield = "to";
    gate.textfield = "text";
    gate.encoding = "CP1251";
    gate.headerscount = 2;
    gate.headers[0] = "X-Api-Key: {secret}";
    gate.headers[1] = "Accept: */*";
    values.messageText = "hi";
    // The length of 22 covers "to=89021234567" (14), "&" (1) and "text=hi" (7). The line end after
    // the fields is sent but not counted.
    EXPECT_EQ(compose().bytes, "POST /v1/sms HTTP/1.0\r\n"
                               "Content-type: application/x-www-form-urlencoded\r\n"
                               "Referer: api.example\r\n"
                               "X-Api-Key: open sesame\r\n"
                               "Accept: */*\r\n"
                               "Content-length: 22\r\n"
                               "\r\n"
                               "to=89021234567&text=hi\r\n");
}

TEST_F(GateRequest, AGetPathThatPlacesNumberOrTextIsTheWholeTarget) {
    // The lower-case method is still treated as a GET, with no body and no Content-type or
    // Content-length, yet the request line carries it as written.
    gate.method = "get";
    gate.body = "";
    gate.headerscount = 0;
    // Both field names stay set for all cases, so the first one shows that they are ignored once
    // the path itself places {number} or {text}. Otherwise the fields are appended, joined with &
    // unless the path already ends in a question mark.
    gate.numberfield = "to";
    gate.textfield = "text";
    values.messageText = "a b";
    const struct {
        const char* path;
        const char* target;
    } cases[] = {
        {"/send/{number}?msg={text}&u={user}", "/send/89021234567?msg=a+b&u=alice"},
        {"/send?pw={secret}", "/send?pw=open+sesame&to=89021234567&text=a+b"},
        {"/send?", "/send?to=89021234567&text=a+b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        gate.path = c.path;
        EXPECT_EQ(compose().bytes,
                  std::string("get ") + c.target + " HTTP/1.0\r\nReferer: api.example\r\n\r\n");
    }
}

TEST_F(GateRequest, AnXmlBodyEscapesItsValues) {
    gate.bodyformat = "XML";
    gate.contenttype = "text/xml";
    gate.headerscount = 0;
    gate.body = "<sms to=\"{number}\">{text}</sms>";
    // The & of an escape must not be escaped again: < has to come out as &lt; and not as &amp;lt;.
    values.messageText = "<&>";
    const std::string request = compose().bytes;
    EXPECT_TRUE(request.ends_with("\r\n\r\n<sms to=\"89021234567\">&lt;&amp;&gt;</sms>"))
        << request;
    EXPECT_NE(request.find("Content-type: text/xml\r\n"), std::string::npos);
    // The gate does have a secret key, but without the header line neither path nor body uses it.
    EXPECT_EQ(secrets.asked, 0) << "asked for a secret that no template uses";
}

TEST_F(GateRequest, RefusesBeforeAnythingIsSent) {
    const struct {
        const char* name;
        void (*change)(Gateway&, MessageValues&);
        const char* message;
    } cases[] = {
        {"an unknown body format", [](Gateway& g, MessageValues&) { g.bodyformat = "yaml"; },
         "Gate Api: bodyformat=yaml is none of form, json, xml"},
        {"json in another code page", [](Gateway& g, MessageValues&) { g.encoding = "KOI8R"; },
         "Gate Api: bodyformat=json needs encoding=UTF8"},
        {"a body with GET", [](Gateway& g, MessageValues&) { g.method = "GET"; },
         "Gate Api: body with method=GET: a GET sends no body"},
        {"a header line that a text breaks",
         [](Gateway& g, MessageValues& v) {
             // The template alone is a proper header line. The line break arrives with the text,
             // so the check has to look at the expanded line, or the text could add a header of
             // its own.
             g.headers[0] = "X-Text: {text}";
             v.messageText = "a\r\nInjected: b";
         },
         "Gate Api: header_1 is not a header line"},
        {"an empty header line", [](Gateway& g, MessageValues&) { g.headers[0] = ""; },
         "Gate Api: header_1 is not a header line"},
        {"a byte that XML cannot carry",
         [](Gateway& g, MessageValues& v) {
             g.bodyformat = "xml";
             g.body = "<t>{text}</t>";
             // one byte assigned, not a literal: GCC 12 misjudges a short literal's copy at -O3
             v.messageText.assign(1, '\x1B');
         },
         "Gate Api: {text} holds the byte 0x1b, which XML cannot carry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same gate and values. Without the restoring below, the yaml of
        // the first case would still be refused in the second and hide its message.
        Gateway original = gate;
        MessageValues before = values;
        c.change(gate, values);
        EXPECT_THROW_MSG((void)compose(), c.message);
        gate = original;
        values = before;
    }
    // This overload takes no source of secrets. The restored gate still has {basic} in its header
    // line, so composing must fail rather than send an empty password.
    TCyrCoder coder = sendConverter();
    EXPECT_THROW_MSG((void)composeRequest(gate, values, coder, FormEncoder{}),
                     "Gate Api: this send has no secrets to give");
}

} // namespace
} // namespace telvoro
