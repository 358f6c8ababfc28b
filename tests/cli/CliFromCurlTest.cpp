// telvoro-cli gate from-curl as a user runs it: provider-style examples, each turned into a
// gate that check passes and whose request compose writes as the real curl sends the
// example (to a loopback gate that keeps what it received); the examples it refuses; the
// --into file in its own encoding; the secret in the keyring once the terminal says so.

#include "CliTestSupport.h"
#include "LoopbackGate.h"
#include "SessionKeyring.h"
#include "TempDirectory.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace telvoro::testing {
namespace {

namespace fs = std::filesystem;

using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

// -- a request as a server reads it

struct Request {
    std::string method;
    std::string path;
    // No value means that the target had no "?", which is not the same as a "?" with nothing after
    // it.
    std::optional<std::string> query;
    // A list and not a map, so that a repeated header and the order of arrival are kept.
    std::vector<std::pair<std::string, std::string>> headers; // names in small letters
    std::string body;
};

// Changes ASCII letters alone and does not depend on the locale; the bytes of UTF-8 text pass
// unchanged.
std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// Splits at the first blank line, then takes the request line and the headers from what stands
// before it. A malformed input is reported through EXPECT, since gtest's ASSERT macros need a
// function that returns nothing.
Request parsed(const std::string& bytes) {
    Request request;
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    EXPECT_NE(headEnd, std::string::npos) << bytes;
    // Without a blank line headEnd is npos, and adding 4 wraps round to 3. The min keeps substr
    // from throwing on an input shorter than that, such as the empty string curlSends returns when
    // nothing was received.
    request.body = bytes.substr(std::min(headEnd + 4, bytes.size()));
    std::size_t at = bytes.find("\r\n");
    const std::string line = bytes.substr(0, at);
    request.method = line.substr(0, line.find(' '));
    // The target lies between the first and the last space: in "POST /s HTTP/1.1" those are at 4
    // and 7, which leaves 7 - 4 - 1 = 2 characters, "/s".
    const std::string target =
        line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    request.path = target.substr(0, target.find('?'));
    if (target.find('?') != std::string::npos) {
        request.query = target.substr(target.find('?') + 1);
    }
    // `at` stands on the line end before the next header. The last header's line end is where the
    // blank line begins, at headEnd, so the loop stops there, at once if there are no headers.
    while (at < headEnd) {
        const std::size_t next = bytes.find("\r\n", at + 2);
        const std::string header = bytes.substr(at + 2, next - at - 2);
        const std::size_t colon = header.find(':');
        // Starts the value after any spaces that follow the colon; npos means that the header has
        // no value.
        const std::size_t value = header.find_first_not_of(' ', colon + 1);
        request.headers.emplace_back(lower(header.substr(0, colon)),
                                     value == std::string::npos ? "" : header.substr(value));
        at = next;
    }
    return request;
}

// A form as a server decodes it: its fields in order, "+" a space and %XX a byte.
std::vector<std::pair<std::string, std::string>> formFields(const std::string& form) {
    const auto decoded = [](std::string text) {
        // Has to come before the percent decoding: a plus sent as %2B is a real plus and would
        // turn into a space if the order were reversed.
        std::ranges::replace(text, '+', ' ');
        return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
    };
    std::vector<std::pair<std::string, std::string>> fields;
    // The test is <= so that a form ending in "&" still gives its last, empty field: "a=1&" is 4
    // bytes, and the pass that starts at 4 adds it. An empty form likewise gives one empty field,
    // the same on both sides of a comparison.
    for (std::size_t start = 0; start <= form.size();) {
        const std::size_t end = std::min(form.find('&', start), form.size());
        const std::string part = form.substr(start, end - start);
        // The first equals sign divides name from value, so a value may hold others.
        const std::size_t equals = part.find('=');
        fields.emplace_back(decoded(part.substr(0, equals)),
                            equals == std::string::npos ? "" : decoded(part.substr(equals + 1)));
        start = end + 1;
    }
    return fields;
}

// The header lines that a gate's request and curl's must share: all but curl's own
// (User-Agent: curl/..., Accept: */*) and the framing ones, whatever their order.
std::vector<std::pair<std::string, std::string>> comparedHeaders(const Request& request) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& [name, value] : request.headers) {
        // The value is looked at too, so an Accept line that the example itself sets, such as
        // application/json, is still compared.
        const bool curls = (name == "user-agent" && value.starts_with("curl/")) ||
                           (name == "accept" && value == "*/*");
        // Host has to differ, because curl is pointed at the loopback gate. The length may differ
        // as well, since two encoders can escape the same form differently.
        if (!curls && name != "host" && name != "content-length" && name != "expect") {
            headers.emplace_back(name, value);
        }
    }
    std::ranges::sort(headers);
    return headers;
}

// Gives the first header of that name. The name must be in small letters, as parsed stores them.
std::optional<std::string> headerOf(const Request& request, const std::string& name) {
    const auto header =
        std::ranges::find(request.headers, name, &std::pair<std::string, std::string>::first);
    return header == request.headers.end() ? std::nullopt : std::optional(header->second);
}

// The same request, as a server reads it, once the placeholders are filled in.
void expectSameRequest(const std::string& composedBytes, const std::string& curlBytes) {
    const Request composed = parsed(composedBytes);
    const Request curl = parsed(curlBytes);
    EXPECT_EQ(composed.method, curl.method);
    EXPECT_EQ(composed.path, curl.path);
    // Compared apart from the contents, so a query that one side lacks fails the test without an
    // empty optional being read.
    EXPECT_EQ(composed.query.has_value(), curl.query.has_value());
    if (composed.query && curl.query) {
        EXPECT_EQ(formFields(*composed.query), formFields(*curl.query));
    }
    EXPECT_EQ(comparedHeaders(composed), comparedHeaders(curl));
    // Curl's content type decides how the bodies are compared, and the headers compared above
    // already hold the gate's to it. Forms are compared decoded and JSON as parsed values, so that
    // escapes, spacing and key order do not count; XML and bodies without a type must match byte
    // for byte.
    const std::string type = lower(headerOf(curl, "content-type").value_or(""));
    if (type.starts_with("application/x-www-form-urlencoded")) {
        EXPECT_EQ(formFields(composed.body), formFields(curl.body));
    } else if (type.starts_with("application/json")) {
        EXPECT_EQ(nlohmann::json::parse(composed.body), nlohmann::json::parse(curl.body));
    } else {
        EXPECT_EQ(composed.body, curl.body);
    }
}

// -- the programs

// The origin that every example names, which the run of curl replaces with the loopback
// gate's.
constexpr std::string_view kOrigin = "https://api.example.com";

// The search goes on after the inserted text, or replacing "\n" with "\r\n" would find its own
// "\n" again without end. `from` must not be empty, since an empty string is found at every
// position.
std::string replaced(std::string text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

// What the real curl sends for `example`, run by bash as pasted, to the loopback gate
// instead of kOrigin: no curlrc, no proxy.
std::string curlSends(const std::string& example, const Environment& environment) {
    const LoopbackGate gate;
    const TempDirectory home;
    CliProgram bash;
    // Bash and not a direct start of curl, so that quotes, variables, comments and continued lines
    // of the example mean what they mean in a user's shell.
    bash.path = "/bin/bash";
    bash.environment = environment;
    // Both spellings are taken out of the environment, since a proxy set on the test machine would
    // get the request in the gate's place.
    for (const char* proxy :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        bash.environment.emplace_back(proxy, std::nullopt);
    }
    // An empty directory stands in for the user's home, so no .curlrc found there can add options
    // to the request.
    bash.environment.emplace_back("HOME", home.path().string());
    bash.environment.emplace_back("CURL_HOME", home.path().string());
    // The scheme changes along with the host: the example says https, and the loopback gate is
    // spoken to in plain http.
    const std::string local =
        replaced(example, kOrigin, "http://127.0.0.1:" + std::to_string(gate.port()));
    const CliResult run = runCli({"--norc", "--noprofile", "-c", local}, {}, bash);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> received = receivedBy(gate, 1);
    // An empty result leads to a failed check in parsed, where front() on an empty vector would be
    // undefined.
    return received.empty() ? std::string() : received.front();
}

CliProgram withEnvironment(Environment environment) {
    CliProgram program;
    program.environment = std::move(environment);
    return program;
}

// A catalogue directory whose gates.ini is `gates` and whose operator lists gate `name`.
void writeCatalogues(const TempDirectory& directory, const std::string& gates,
                     const std::string& name) {
    directory.write("gates.ini", gates);
    directory.write("opsoses.ini", "[Operator]\nprefixescount=1\nprefix_1=7\n"
                                   "supportedgatescount=1\ngate_1=" +
                                       name + "\n");
}

// Heads each gate that from-curl makes, on standard output or in the --into file, where the file's
// own line ends replace these.
constexpr std::string_view kComment =
    "; okstatus, replyjson and messageid are left for you to set from the gate's answer\n";

// Closes the notes on standard error. N stays a letter, for the user to replace with a number.
std::string listed(const std::string& name) {
    return "an operator of opsoses.ini lists the gate with this line, N its next gate's "
           "number:\ngate_N=" +
           name + "\n";
}

// -- provider-style examples, end to end

struct Example {
    // Used as the gate's section name too, so it has to fit what from-curl accepts as one.
    const char* name;
    // A shell script as pasted: from-curl reads it on standard input, and bash runs it for
    // comparison.
    std::string example;
    Environment environment; // for from-curl, curl and compose alike
    Args options;            // from-curl's
    std::string number;      // what the example sends, for compose
    std::string text;
    std::string keys; // the gate's lines after its name
    // What from-curl says on standard error about its choices, before the line on opsoses.ini.
    std::string notes;
    std::string secret; // the secret's value, which no output may hold
};

// Takes each example through the whole chain: from-curl makes the gate, check accepts it, compose
// fills it in, and the result has to match what curl sends for the same example, number and text.
TEST(CliFromCurl, AProvidersExampleBecomesAGateThatSendsWhatCurlSends) {
    // A plain variable such as $ACCOUNT_SID is expanded into the gate, while the one that holds
    // the secret becomes secret=env: with its name, and its place in the request becomes {secret},
    // or {basic} with -u. Fixed fields keep their encoded form, as From=%2B15017122661 does.
    // --json brings two headers: the content type goes to contenttype= and Accept to header_1, so
    // the Bearer line is header_2 and the count is 2. The query key is written out in its example,
    // so --secret names SMS_KEY, from which compose then reads it.
    const Example examples[] = {
        {"Form Basic",
         "curl -X POST \"https://api.example.com/2010-04-01/Accounts/$ACCOUNT_SID/Messages.json\" "
         "\\\n"
         "  --data-urlencode \"To=+79991234567\" \\\n"
         "  --data-urlencode \"From=+15017122661\" \\\n"
         "  --data-urlencode \"Body=Привет, мир\" \\\n"
         "  -u \"$ACCOUNT_SID:$AUTH_TOKEN\"\n",
         {{"ACCOUNT_SID", "AC42"}, {"AUTH_TOKEN", "s3cr3t-t0ken"}},
         {},
         "+79991234567",
         "Привет, мир",
         "host=api.example.com\nport=443\nreferer=none\n"
         "path=/2010-04-01/Accounts/AC42/Messages.json\nmethod=POST\nencoding=UTF8\n"
         "contenttype=application/x-www-form-urlencoded\nhostheader=1\ntls=1\n"
         "body=To={number}&From=%2B15017122661&Body={text}\nbodyformat=form\nheaderscount=1\n"
         "header_1=Authorization: Basic {basic}\nuser=AC42\nsecret=env:AUTH_TOKEN\n",
         "$ACCOUNT_SID: expanded from the environment\n"
         "the number: the body's To (+79991234567)\n"
         "the text: the body's Body (Привет, мир)\n"
         "the user: -u's user (AC42)\n"
         "the secret: -u's password, $AUTH_TOKEN, as secret=env:AUTH_TOKEN\n",
         "s3cr3t-t0ken"},
        {"JSON Bearer",
         "curl https://api.example.com/v1/messages -s -L -H \"Authorization: Bearer $API_TOKEN\" "
         "--json "
         "'{\"messages\":[{\"destinations\":[{\"to\":\"79991234567\"}],\"from\":\"Acme\","
         "\"text\":\"Hello\"}],\"tracking\":{\"track\":\"SMS\",\"type\":null}}'",
         {{"API_TOKEN", "eyJ0b2tlbg"}},
         {},
         "79991234567",
         "Hello",
         "host=api.example.com\nport=443\nreferer=none\npath=/v1/messages\nmethod=POST\n"
         "encoding=UTF8\ncontenttype=application/json\nhostheader=1\ntls=1\n"
         "body={\"messages\":[{\"destinations\":[{\"to\":\"{number}\"}],\"from\":\"Acme\","
         "\"text\":\"{text}\"}],\"tracking\":{\"track\":\"SMS\",\"type\":null}}\n"
         "bodyformat=json\nheaderscount=2\nheader_1=Accept: application/json\n"
         "header_2=Authorization: Bearer {secret}\n"
         "secret=env:API_TOKEN\n",
         "left out, since they change no byte of the request: -s\n"
         "-L: Telvoro follows no redirect\n"
         "the number: the JSON body's /messages/0/destinations/0/to (79991234567)\n"
         "the text: the JSON body's /messages/0/text (Hello)\n"
         "the secret: the Authorization line, $API_TOKEN, as secret=env:API_TOKEN\n",
         "eyJ0b2tlbg"},
        // the key written out, and kept where --secret says
        {"GET query key",
         "curl \"https://api.example.com/sms/send?api_id=K3Y-1&to=79991234567&msg=Hello+world"
         "&json=1\"",
         {{"SMS_KEY", "K3Y-1"}},
         {"--secret", "env:SMS_KEY"},
         "79991234567",
         "Hello world",
         "host=api.example.com\nport=443\nreferer=none\n"
         "path=/sms/send?api_id={secret}&to={number}&msg={text}&json=1\nmethod=GET\n"
         "encoding=UTF8\nhostheader=1\ntls=1\nsecret=env:SMS_KEY\n",
         "the number: the query's to (79991234567)\n"
         "the text: the query's msg (Hello world)\n"
         "the secret: the query's api_id, left for you to keep in env:SMS_KEY\n",
         "K3Y-1"},
        {"XML",
         "curl -X POST https://api.example.com/xml/send -H 'Content-Type: text/xml; "
         "charset=utf-8' -H \"X-API-Key: $API_KEY\" -d '<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?><request><message><to>79991234567</to><text>Hi &amp; "
         "bye</text><from kind=\"name\">Acme</from></message></request>'",
         {{"API_KEY", "xk-77"}},
         {},
         "79991234567",
         "Hi & bye",
         "host=api.example.com\nport=443\nreferer=none\npath=/xml/send\nmethod=POST\n"
         "encoding=UTF8\ncontenttype=text/xml; charset=utf-8\nhostheader=1\ntls=1\n"
         "body=<?xml version=\"1.0\" encoding=\"UTF-8\"?><request><message><to>{number}</to>"
         "<text>{text}</text><from kind=\"name\">Acme</from></message></request>\n"
         "bodyformat=xml\nheaderscount=1\nheader_1=X-API-Key: {secret}\nsecret=env:API_KEY\n",
         "the number: the XML body's <to> (79991234567)\n"
         "the text: the XML body's <text> (Hi & bye)\n"
         "the secret: the X-API-Key line, $API_KEY, as secret=env:API_KEY\n",
         "xk-77"},
        // fields of names of the provider's own: the example's values name them
        {"Urlencoded pieces",
         "curl -G https://api.example.com/rest/send.php --data-urlencode \"login=$LOGIN\" "
         "--data-urlencode \"psw=$PASSWORD\" --data-urlencode \"phones=79991234567\" "
         "--data-urlencode \"mes=Привет & до встречи\"",
         {{"LOGIN", "reka"}, {"PASSWORD", "p@ss:w0rd&"}},
         {"--number", "79991234567", "--text", "Привет & до встречи"},
         "79991234567",
         "Привет & до встречи",
         "host=api.example.com\nport=443\nreferer=none\n"
         "path=/rest/send.php?login=reka&psw={secret}&phones={number}&mes={text}\n"
         "method=GET\nencoding=UTF8\nhostheader=1\ntls=1\nsecret=env:PASSWORD\n",
         "$LOGIN: expanded from the environment\n"
         "the number: the query's phones (79991234567)\n"
         "the text: the query's mes (Привет & до встречи)\n"
         "the secret: the query's psw, $PASSWORD, as secret=env:PASSWORD\n",
         "p@ss:w0rd&"},
        {"Pasted lines",
         "# Send a message\n"
         "curl --request POST \\\n"
         "     --url 'https://api.example.com/v2/sms?format=json' \\\n"
         "     --header \"Accept: application/json\" \\\n"
         "     --header 'content-type: application/x-www-form-urlencoded' \\\n"
         "     --data-urlencode \"recipient=79991234567\" \\\n"
         "     --data-urlencode $'content=It\\'s \"quoted\"' \\\n"
         "     --data \"token=${TOKEN}\"   # from the dashboard\n\n",
         {{"TOKEN", "tk_live_9"}},
         {},
         "79991234567",
         "It's \"quoted\"",
         "host=api.example.com\nport=443\nreferer=none\npath=/v2/sms?format=json\n"
         "method=POST\nencoding=UTF8\ncontenttype=application/x-www-form-urlencoded\n"
         "hostheader=1\ntls=1\nbody=recipient={number}&content={text}&token={secret}\n"
         "bodyformat=form\nheaderscount=1\nheader_1=Accept: application/json\n"
         "secret=env:TOKEN\n",
         "the number: the body's recipient (79991234567)\n"
         "the text: the body's content (It's \"quoted\")\n"
         "the secret: the body's token, $TOKEN, as secret=env:TOKEN\n",
         "tk_live_9"},
    };
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        Args args{"gate", "from-curl", e.name};
        args.insert(args.end(), e.options.begin(), e.options.end());
        // "-" makes from-curl read the example from standard input.
        args.push_back("-");
        const CliResult made = runCli(args, e.example, withEnvironment(e.environment));
        // Stops the whole test, since the steps below build on this output.
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, std::string(kComment) + "[" + e.name + "]\n" + e.keys + "\n");
        EXPECT_EQ(made.err, e.notes + listed(e.name));
        // The secret may show neither in the gate nor in the notes, whether it came from a
        // variable or stood in the example.
        EXPECT_EQ(made.out.find(e.secret), std::string::npos);
        EXPECT_EQ(made.err.find(e.secret), std::string::npos);

        const TempDirectory catalogues;
        writeCatalogues(catalogues, made.out, e.name);
        const CliResult check = runCli(withCatalogues(catalogues.path(), {"check"}));
        EXPECT_EQ(check.status, 0) << check.out;

        // --show-secrets puts the real value into the output; curl sends it, so the two could not
        // match without it. The environment is passed again because secret=env: is looked up when
        // the request is made.
        const CliResult composed = runCli(
            withCatalogues(catalogues.path(), {"compose", "--gate", e.name, "--phone", e.number,
                                               "--text", e.text, "--show-secrets"}),
            {}, withEnvironment(e.environment));
        ASSERT_EQ(composed.status, 0) << composed.err;
        expectSameRequest(composed.out, curlSends(e.example, e.environment));
    }
}

// The words come already split and unquoted by a shell, so none of them is expanded or parsed as
// shell text. The key is written out, and --secret keyring settles where it belongs without a
// question; the note leaves storing it to the user and gives the command.
TEST(CliFromCurl, TheCommandAsTheShellGaveItAfterTwoDashes) {
    const CliResult made =
        runCli({"gate", "from-curl", "Args", "--secret", "keyring", "--", "curl", "-d",
                "to=79991234567&text=Hi&key=k3y", "https://api.example.com/send"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, std::string(kComment) +
                            "[Args]\nhost=api.example.com\nport=443\nreferer=none\npath=/send\n"
                            "method=POST\nencoding=UTF8\n"
                            "contenttype=application/x-www-form-urlencoded\nhostheader=1\ntls=1\n"
                            "body=to={number}&text={text}&key={secret}\nbodyformat=form\n"
                            "secret=keyring\n\n");
    EXPECT_EQ(made.err, "the number: the body's to (79991234567)\n"
                        "the text: the body's text (Hi)\n"
                        "the secret: the body's key, left for you to keep in the keyring: "
                        "telvoro-cli secret set Args\n" +
                            listed("Args"));
}

TEST(CliFromCurl, AnExampleItCannotCarryOverFailsWithItsReason) {
    // The host h is never contacted, because from-curl only reads the command. In the control-byte
    // case the message must spell the byte as \x1B, or the terminal would act on the sequence that
    // follows it. The comment-only paste is not empty, so it does go through standard input and is
    // refused there.
    const struct {
        const char* name;
        std::string paste; // on standard input; empty: `words` after "--"
        Args words;
        std::string error;
        Args options = {};
    } cases[] = {
        {"an unknown option",
         "curl --compressed -d to=1 https://h/",
         {},
         "curl's option --compressed is not one that from-curl can carry over into a gate"},
        {"a multipart form",
         "curl -F text=hi https://h/",
         {},
         "-F sends a multipart form, which no gate sends"},
        {"no verification",
         {},
         {"curl", "-k", "-d", "to=1", "https://h/"},
         "Telvoro always verifies certificates; give cafile= for a private CA"},
        {"an unbalanced quote",
         "curl -d 'to=1 https://h/\n",
         {},
         "the example has an unbalanced ' quote"},
        {"an unquoted &",
         "curl -d to=1&text=a",
         {},
         "the example holds an unquoted '&', which ends the curl command in a shell"},
        {"no URL", "curl -d 'to=1&text=a'", {}, "the example names no URL"},
        {"no curl",
         {},
         {"wget", "https://h/"},
         "the example is no curl command: it starts with wget"},
        {"nothing", "\n# only a comment\n", {}, "the example holds no command"},
        {"a variable that is not set",
         "curl -d \"to=$NOT_SET_ANYWHERE&text=a\" https://h/",
         {},
         "$NOT_SET_ANYWHERE is not set, and the example needs its value"},
        // the byte is escaped where the message quotes it
        {"a control byte",
         {},
         {"curl", "--compr\x1B[2Jessed", "https://h/"},
         "curl's option --compr\\x1B[2Jessed is not one that from-curl can carry over into a "
         "gate"},
        {"no secret where --secret says",
         {},
         {"curl", "-d", "to=1&text=a", "https://h/"},
         "--secret says where the secret will be, but the example sends none",
         {"--secret", "env:X"}},
        {"a name the catalogue would cut",
         {},
         {"curl", "-d", "to=1&text=a", "https://h/"},
         "the name Twenty-six bytes long, yes is 26 bytes long; a gate's name holds 25",
         {"--into", "/nonexistent/gates.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The one case with --into gets the long name, which is 26 bytes and so one over the
        // limit; the others get a short name, so their own error is what shows.
        Args args{"gate", "from-curl",
                  c.options.empty() || c.options.front() == "--secret"
                      ? "G"
                      : "Twenty-six bytes long, yes"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // An empty paste means that the case gives its words as arguments, after the two dashes.
        if (c.paste.empty()) {
            args.push_back("--");
            args.insert(args.end(), c.words.begin(), c.words.end());
        } else {
            args.push_back("-");
        }
        const CliResult result = runCli(args, c.paste);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error + "\n");
        EXPECT_EQ(result.out, "");
    }
}

// -- the --into file

TEST(CliFromCurl, IntoAFileAppendsInItsOwnEncodingAndLineEnds) {
    // Without a key there is no secret line and nothing to ask about, and the http address with a
    // port gives tls=0 and port=8125.
    const std::string example = "curl -d 'to=7&text=a' http://127.0.0.1:8125/s";
    const std::string existing = "[Old]\r\nhost=h\r\n";
    // The text as appended to a CR LF file: an empty line to set it off, the comment, the section
    // and an empty line at the end. The cases derive their LF and Windows-1251 forms from it.
    const std::string added = "\r\n" + replaced(std::string(kComment), "\n", "\r\n") +
                              "[Шлюз]\r\nhost=127.0.0.1\r\nport=8125\r\nreferer=none\r\n"
                              "path=/s\r\nmethod=POST\r\nencoding=UTF8\r\n"
                              "contenttype=application/x-www-form-urlencoded\r\nhostheader=1\r\n"
                              "tls=0\r\nbody=to={number}&text={text}\r\nbodyformat=form\r\n\r\n";
    // Writes each UTF-16 unit low byte first, so Ш, U+0428, becomes 28 04. It adds no mark; the
    // case puts FF FE in front once, ahead of the old text.
    const auto utf16 = [](const std::string& utf8) {
        const QString text = QString::fromStdString(utf8);
        std::string bytes;
        for (const QChar unit : text) {
            bytes.push_back(static_cast<char>(unit.unicode() & 0xFF));
            bytes.push_back(static_cast<char>(unit.unicode() >> 8));
        }
        return bytes;
    };
    // An empty `before` means that there is no file. A file without a mark is taken as
    // Windows-1251, where Шлюз is the four bytes D8 EB FE E7, and a new file is written the same
    // way. With no text before it the section needs no empty line, so substr(1) drops the leading
    // one.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"UTF-8 after its mark", "\xEF\xBB\xBF" + existing, "\xEF\xBB\xBF" + existing + added},
        {"Windows-1251 without a mark", existing,
         existing + replaced(added, "Шлюз", "\xD8\xEB\xFE\xE7")},
        {"UTF-16LE after FF FE", "\xFF\xFE" + utf16(existing),
         "\xFF\xFE" + utf16(existing + added)},
        // an unended last line gets its end first; a file that is not there is made, LF
        {"a last line without its end", "[Old]\nhost=h",
         "[Old]\nhost=h\n" + replaced(replaced(added, "\r\n", "\n"), "Шлюз", "\xD8\xEB\xFE\xE7")},
        {"no file",
         {},
         replaced(replaced(added, "\r\n", "\n"), "Шлюз", "\xD8\xEB\xFE\xE7").substr(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDirectory catalogues;
        const fs::path gates = catalogues.path() / "gates.ini";
        if (!c.before.empty()) {
            catalogues.write("gates.ini", c.before);
        }
        const CliResult made =
            runCli({"gate", "from-curl", "Шлюз", "--into", gates.string(), "-"}, example);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.out, "");
        // Compares the old bytes along with the new, so rewriting the file in another encoding or
        // with other line ends would fail.
        EXPECT_EQ(readFile(gates.string()), c.after);
        // the program reads it back, the new gate beside the old
        catalogues.write("opsoses.ini", "");
        const CliResult shown = runCli(withCatalogues(catalogues.path(), {"show", "gates"}));
        // The name is looked for in UTF-8 whatever the file's encoding, which shows that the file
        // was read back in the encoding it was written in.
        EXPECT_NE(shown.out.find("[Шлюз]\nhost=127.0.0.1\nport=8125\nreferer=none\n"),
                  std::string::npos)
            << shown.out;
    }
}

TEST(CliFromCurl, IntoAFileWithASectionOfTheNameIsRefused) {
    const TempDirectory catalogues;
    // in Windows-1251, whose capitals the profile functions take for the small letters
    const std::string before = "[\xD8\xCB\xDE\xC7]\nhost=h\n";
    const fs::path gates = catalogues.write("gates.ini", before);
    // The name differs from the section's in case alone. A second section beside it would be one
    // the profile functions cannot tell from the first.
    const CliResult made = runCli({"gate", "from-curl", "шлюз", "--into", gates.string(), "--",
                                   "curl", "-d", "to=7&text=a", "https://h/"});
    EXPECT_EQ(made.status, 1);
    EXPECT_EQ(made.err, gates.string() + " has a section [ШЛЮЗ] already, which [шлюз] would be\n");
    // The refusal has to come before any write, so the file is compared byte for byte.
    EXPECT_EQ(readFile(gates.string()), before);
}

// -- the keyring

// The literal secret of the examples below.
constexpr std::string_view kLiteralSecret = "lit-s3cret";

// The secret is written out and no --secret is given, the one combination in which from-curl has
// to ask. The address is not contacted: from-curl reads it and compose only prints the request.
Args keyringGate(const fs::path& into) {
    return {"gate",   "from-curl",   "Kept",
            "--into", into.string(), "--",
            "curl",   "-H",          "X-API-Key: " + std::string(kLiteralSecret),
            "-d",     "to=7&text=a", "http://127.0.0.1:9/s"};
}

// Runs telvoro-cli with `args` on a terminal of its own, answers `answer` once it asks, and
// returns its exit status and all that the terminal showed.
std::pair<int, std::string> onTerminal(const Args& args, const Environment& environment,
                                       const std::string& answer) {
    // Owns the characters that argv points into, so it must not change once the pointers are
    // taken.
    std::vector<std::string> words{TELVORO_CLI};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    int terminal = -1;
    // The child gets the new terminal as its standard streams and its controlling terminal, and
    // `terminal` is the parent's end of it.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        ADD_FAILURE() << "no terminal to run telvoro-cli on: " << std::strerror(errno);
        return {-1, {}};
    }
    // The variables change in the child alone, so the test program and its later runs keep their
    // own environment. Status 127 tells a program that could not be started from one that ran and
    // failed.
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    std::string shown;
    bool answered = false;
    // A program that waits for something other than the question would hang the test; after 30
    // seconds it is killed, which comes back as status -1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        // Waits at most 100 ms at a time, so the deadline is looked at even while the program is
        // silent.
        pollfd ready{terminal, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&ready, 1, 100) < 0) {
            ::kill(child, SIGKILL);
            break;
        }
        // POLLHUP counts as well, since it is how the end of the child shows when there is nothing
        // left to read.
        if ((ready.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t got = ::read(terminal, chunk, sizeof chunk);
        // Once the child has closed its side, Linux reports an error here rather than an end of
        // file, so both end the loop.
        if (got <= 0) {
            break;
        }
        shown.append(chunk, static_cast<std::size_t>(got));
        // Searches all that has been shown, because the question may arrive split over two reads.
        // For the same reason it stays found, and `answered` keeps the answer from being typed
        // again.
        if (!answered && shown.find("[y/N] ") != std::string::npos) {
            answered = ::write(terminal, answer.data(), answer.size()) ==
                       static_cast<ssize_t>(answer.size());
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit status of its own and gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
}

TEST(CliFromCurl, ASecretWrittenOutGoesIntoTheKeyringOnceTheTerminalSaysSo) {
    const SessionKeyring keyring;
    // Each run gets this bus address, so it works on the test's keyring and not on that of the
    // person running the tests.
    const Environment bus{{"DBUS_SESSION_BUS_ADDRESS", keyring.address()}};
    const TempDirectory catalogues;
    const fs::path gates = catalogues.path() / "gates.ini";
    catalogues.write("opsoses.ini", "");

    // no terminal to ask: nothing is stored or written
    CliProgram detached = withEnvironment(bus);
    detached.withoutTerminal = true;
    const CliResult refused = runCli(keyringGate(gates), {}, detached);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "the example writes out its secret (the X-API-Key line), and there is "
                           "no terminal to ask whether to keep it in the keyring: give --secret "
                           "keyring, env:NAME or file:PATH to say where it will be\n");
    // Refused before the gate is written, or the file would name a keyring entry that does not
    // exist.
    EXPECT_FALSE(fs::exists(gates));

    // Declining is a failure with the same advice, and it leaves no file either; that lets the
    // next run start from the same state.
    const auto [declined, declinedShows] = onTerminal(keyringGate(gates), bus, "n\n");
    EXPECT_EQ(declined, 1) << declinedShows;
    EXPECT_NE(declinedShows.find("the secret is not kept: give --secret keyring, env:NAME or "
                                 "file:PATH to say where it will be"),
              std::string::npos)
        << declinedShows;
    EXPECT_FALSE(fs::exists(gates));

    const auto [kept, shows] = onTerminal(keyringGate(gates), bus, "y\n");
    EXPECT_EQ(kept, 0) << shows;
    EXPECT_NE(shows.find("Keep the example's secret (the X-API-Key line) in the keyring for gate "
                         "Kept? [y/N] "),
              std::string::npos)
        << shows;
    // The terminal's text includes the question and everything printed after it, and the question
    // names the header line without its value.
    EXPECT_EQ(shows.find(kLiteralSecret), std::string::npos) << shows;
    const std::string written = readFile(gates.string());
    // The file points to the keyring and holds the placeholder where the example had the value.
    EXPECT_NE(written.find("header_1=X-API-Key: {secret}\nsecret=keyring\n"), std::string::npos)
        << written;
    EXPECT_EQ(written.find(kLiteralSecret), std::string::npos);
    // Proves that the value was really stored: the gate file lacks it, so compose can get it just
    // from the keyring on the same bus.
    const CliResult composed =
        runCli(withCatalogues(catalogues.path(), {"compose", "--gate", "Kept", "--phone", "7",
                                                  "--text", "a", "--show-secrets"}),
               {}, withEnvironment(bus));
    EXPECT_EQ(composed.status, 0) << composed.err;
    // The line ends on both sides make this a match of the whole header line, with nothing added
    // to the value.
    EXPECT_NE(composed.out.find("\r\nX-API-Key: " + std::string(kLiteralSecret) + "\r\n"),
              std::string::npos)
        << composed.out;
}

} // namespace
} // namespace telvoro::testing
