// The gate that draftGate makes of an example's request: where {number}, {text}, {secret},
// {user} and {basic} go, the keys it writes, and what it refuses rather than guess.

#include "fromcurl/GateDraft.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace telvoro::fromcurl {
namespace {

using Args = std::vector<std::string>;
using Keys = std::map<std::string, std::string>;

GateDraft draftOf(const Args& args, const ExampleValues& values = {}) {
    return draftGate(exampleRequest(readCurlArguments(args)), values);
}

Keys keysOf(const GateDraft& draft) {
    Keys keys;
    for (const GateKey& key : draft.keys) {
        keys[key.key] = key.value;
    }
    return keys;
}

std::string joined(const Args& args) {
    std::string text;
    for (const std::string& arg : args) {
        text.append(text.empty() ? "" : " ").append(arg);
    }
    return text;
}

TEST(GateDraft, AFormGateHasEveryKeyThatItsRequestNeeds) {
    const GateDraft draft = draftOf({"-d", "to=79991234567", "-d", "text=Hi", "-m", "10",
                                     "--cacert", "/etc/ca.pem", "https://api.example.com:8443/s"});
    EXPECT_EQ(draft.keys, (std::vector<GateKey>{
                              {"host", "api.example.com"},
                              {"port", "8443"},
                              {"referer", "none"},
                              {"path", "/s"},
                              {"method", "POST"},
                              {"encoding", "UTF8"},
                              {"contenttype", "application/x-www-form-urlencoded"},
                              {"hostheader", "1"},
                              {"tls", "1"},
                              {"cafile", "/etc/ca.pem"},
                              {"timeout", "10"},
                              {"body", "to={number}&text={text}"},
                              {"bodyformat", "form"},
                          }));
    EXPECT_FALSE(draft.secret);
    EXPECT_EQ(draft.notes,
              (std::vector<std::string>{"-m 10: timeout=10, which each step of a send may take",
                                        "the number: the body's to (79991234567)",
                                        "the text: the body's text (Hi)"}));
}

TEST(GateDraft, TheNumberAndTheTextGoWhereTheExampleHasThem) {
    const struct {
        Args args;
        ExampleValues values;
        Keys expected; // the keys that hold them
    } cases[] = {
        // names in any letter case, in the query of a GET
        {{"-G", "-d", "api=1", "-d", "MSISDN=7999", "-d", "Msg=Hi", "http://h/send"},
         {},
         {{"path", "/send?api=1&MSISDN={number}&Msg={text}"}}},
        // JSON: a member's string at any depth, or in its array
        {{"--json", R"({"messages":[{"destinations":[{"to":"7999"}],"text":"Hi","n":1.50}]})",
          "http://h/"},
         {},
         {{"body",
           R"({"messages":[{"destinations":[{"to":"{number}"}],"text":"{text}","n":1.5}]})"},
          {"bodyformat", "json"}}},
        {{"--json", R"({"recipients":["7999"],"content":"Hi"})", "http://h/"},
         {},
         {{"body", R"({"recipients":["{number}"],"content":"{text}"})"}}},
        // XML: the text of an element that holds nothing else, in place, byte for byte
        {{"-H", "Content-Type: application/xml", "-d",
          "<sms><dst>7999</dst><body>Hi &amp; bye</body><from a=\"1\">Me</from></sms>",
          "http://h/"},
         {},
         {{"body", "<sms><dst>{number}</dst><body>{text}</body><from a=\"1\">Me</from></sms>"},
          {"bodyformat", "xml"},
          {"contenttype", "application/xml"}}},
        // the values the user names, in fields of any names, the query's and the body's
        {{"-d", "a=Hi+there", "http://h/x?b=%2B7999"},
         {"+7999", "Hi there"},
         {{"path", "/x?b={number}"}, {"body", "a={text}"}}},
        // a form's bytes from 0x80 up go as %XX, JSON's as \u escapes: the same fields
        {{"-d", "to=7999&text=Hi&from=\xD0\xAF", "http://h/"},
         {},
         {{"body", "to={number}&text={text}&from=%D0%AF"}}},
        {{"--json", "{\"to\":\"7999\",\"text\":\"Hi\",\"from\":\"\xD0\xAF\"}", "http://h/"},
         {},
         {{"body", R"({"to":"{number}","text":"{text}","from":"\u042f"})"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const Keys keys = keysOf(draftOf(c.args, c.values));
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(keys.at(key), value) << key;
        }
    }
}

TEST(GateDraft, CredentialsLeaveTheCatalogue) {
    const struct {
        Args args;
        Keys expected;
        std::string secret;
        std::string from;
    } cases[] = {
        {{"-u", "AC1:t0k", "-d", "to=1&text=a", "http://h/"},
         {{"user", "AC1"}, {"headerscount", "1"}, {"header_1", "Authorization: Basic {basic}"}},
         "t0k",
         "-u's password"},
        // --json's Accept line first, as curl's own lines come before the -H ones
        {{"-H", "Authorization: Bearer t0k", "--json", R"({"to":"1","text":"a"})", "http://h/"},
         {{"header_1", "Accept: application/json"}, {"header_2", "Authorization: Bearer {secret}"}},
         "t0k",
         "the Authorization line"},
        {{"-H", "authorization:  App t0k", "-d", R"({"to":"1","text":"a"})", "-H",
          "Content-Type: application/json", "http://h/"},
         {{"header_1", "authorization:  App {secret}"}},
         "t0k",
         "the authorization line"},
        {{"-H", "Authorization: t0k", "-d", "to=1&text=a", "http://h/"},
         {{"header_1", "Authorization: {secret}"}},
         "t0k",
         "the Authorization line"},
        {{"-H", "X-API-Key: t0k", "-H", "Accept: application/json", "-d", "to=1&text=a",
          "http://h/"},
         {{"headerscount", "2"},
          {"header_1", "X-API-Key: {secret}"},
          {"header_2", "Accept: application/json"}},
         "t0k",
         "the X-API-Key line"},
        // a field's value as the gate is to send it: decoded, since it is form-escaped again
        {{"-G", "-d", "apikey=t%2B0k", "-d", "to=1", "-d", "text=a", "http://h/"},
         {{"path", "/?apikey={secret}&to={number}&text={text}"}},
         "t+0k",
         "the query's apikey"},
        // of two, the one named like a secret or password is the secret
        {{"--json", R"({"api_key":"id1","api_secret":"s3","to":"1","text":"a"})", "http://h/"},
         {{"body",
           R"({"api_key":"{user}","api_secret":"{secret}","to":"{number}","text":"{text}"})"},
          {"user", "id1"}},
         "s3",
         "the JSON body's /api_secret"},
        {{"-d", "api_id=id1&password=s3&to=1&text=a", "http://h/"},
         {{"body", "api_id={user}&password={secret}&to={number}&text={text}"}, {"user", "id1"}},
         "s3",
         "the body's password"},
        {{"-H", "X-Auth-Token: s3", "-d", "token_id=id1&to=1&text=a", "http://h/"},
         {{"body", "token_id={secret}&to={number}&text={text}"}},
         "id1",
         "the body's token_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        if (c.from == "the body's token_id") {
            // neither alone is named like a secret or password
            EXPECT_THROW_MSG((void)draftOf(c.args),
                             "the example holds two credentials, the body's token_id and the "
                             "X-Auth-Token line, and not one of them alone is named like a "
                             "secret or password");
            continue;
        }
        const GateDraft draft = draftOf(c.args);
        const Keys keys = keysOf(draft);
        for (const auto& [key, value] : c.expected) {
            EXPECT_EQ(keys.at(key), value) << key;
        }
        EXPECT_EQ(draft.secret, c.secret);
        EXPECT_EQ(draft.secretFrom, c.from);
        for (const GateKey& key : draft.keys) {
            EXPECT_EQ(key.value.find(c.secret), std::string::npos) << key.key;
        }
    }
}

TEST(GateDraft, RefusesWhatItCannotCarryOverExactly) {
    const struct {
        Args args;
        ExampleValues values;
        std::string error;
    } cases[] = {
        {{"-d", "dest=1&text=a", "http://h/"},
         {},
         "no field of the example is named to, phone, number, msisdn, recipient, recipients, "
         "destination or dst: give --number with the example's number"},
        {{"-d", "to=1&text=a", "http://h/"},
         {"2", std::nullopt},
         "no field of the example holds --number's 2"},
        {{"-d", "to=1&msg=a&Text=b", "http://h/"},
         {},
         "the text may be the body's msg and the body's Text: give --text with the example's "
         "text"},
        {{"-d", "to=1&text=a", "http://h/?phone=2"},
         {},
         "the number may be the query's phone and the body's to: give --number with the "
         "example's number"},
        {{"-d", "to=1&text=a&key=1", "http://h/"},
         {"1", std::nullopt},
         "the number may be the body's to and the body's key: give --number with the "
         "example's number"},
        {{"-d", "to=1&text=a&token=", "http://h/"},
         {},
         "the example's secret, the body's token, is empty"},
        {{"-u", "u:p", "-H", "X-Api-Key: k", "-d", "to=1&text=a", "http://h/"},
         {},
         "the example holds credentials besides -u's: the X-Api-Key line"},
        {{"-d", "key=1&token=2&secret=3&to=1&text=a", "http://h/"},
         {},
         "the example holds more credentials than a gate's user and secret: the body's key, "
         "the body's token and the body's secret"},
        {{"-H", "Authorization: Digest a=b, c=d", "-d", "to=1&text=a", "http://h/"},
         {},
         "the Authorization line holds more than a scheme and a token, which a gate cannot "
         "send"},
        // a body of no form it reads, or a place in XML that is no element's text alone
        {{"-H", "Content-Type: text/plain", "-d", "to 7999: hi", "http://h/?text=hi"},
         {"7999", std::nullopt},
         "no field of the example holds --number's 7999; the body holds it, but is no form, "
         "JSON or XML that from-curl reads"},
        {{"-H", "Content-Type: text/xml", "-d", "<sms to=\"7999\"><text>hi</text></sms>",
          "http://h/?to=7999"},
         {},
         "the body holds the number 7999 where from-curl cannot place it: in no element's text "
         "alone, or in a body of no form that it reads"},
        {{"--json", R"({"to":"1","to":"2","text":"a"})", "http://h/?to=1&text=a"},
         {},
         "the body holds the number 1 where from-curl cannot place it: in no element's text "
         "alone, or in a body of no form that it reads"},
        {{"-d", "to=1&text=a&note={text}", "http://h/"},
         {},
         "the example's own text holds {text}, which the gate would fill in instead of sending "
         "it"},
        {{"--json", R"({"to":"1","text":"a","note":"{user}"})", "http://h/"},
         {},
         "the example's own text holds {user}, which the gate would fill in instead of sending "
         "it"},
        {{"-H", "X-Name: \xD0\xAF", "-d", "to=1&text=a", "http://h/"},
         {},
         "header_1= would hold a byte from 0x80 up, which a gate sends in Windows-1251: only "
         "{number} and {text} go out in UTF-8"},
        {{"-d", "to=1&text=a", "http://h/\xD0\xAF"},
         {},
         "path= would hold a byte from 0x80 up, which a gate sends in Windows-1251: only "
         "{number} and {text} go out in UTF-8"},
        {{"-e", "NONE", "-d", "to=1&text=a", "http://h/"},
         {},
         "the example sends the Referer none, which referer=none would not send"},
        {{"-H", "X-Tab: a\tb", "-d", "to=1&text=a", "http://h/"},
         {},
         "-H X-Tab: no header line that a gate can send (a token's name, a value without "
         "control bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        EXPECT_THROW_MSG((void)draftOf(c.args, c.values), c.error);
    }
    Args many{"-d", "to=1&text=a", "http://h/"};
    for (int n = 1; n <= 11; ++n) {
        many.push_back("-H");
        many.push_back("X-" + std::to_string(n) + ": v");
    }
    EXPECT_THROW_MSG((void)draftOf(many),
                     "the example sends 11 header lines of its own; a gate sends at most 10");
}

} // namespace
} // namespace telvoro::fromcurl
