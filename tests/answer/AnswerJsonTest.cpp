// The answer's body as JSON, and the rules of a gate's okstatus, replyjson and messageid: what
// an answer comes to under them, in which words, and which values stop a send before it
// starts.
#include "answer/AnswerJson.h"

#include "answer/AnswerRules.h"
#include "answer/AttemptReport.h"
#include "answer/DeliveryTerms.h"
#include "tests/support/ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

const std::string kMessages =
    R"({"messages": [{"to": "79021234567", "status": "0", "message-id": "0A1B"},)"
    R"( {"status": 4, "error-text": "Bad Credentials", "ok": false, "note": null}],)"
    R"( "count": 2, "a/b": {"~": 1.5}, "text": "\u041f\u0440\u0438\u0432\u0435\u0442\n"})";

// Checks a value's kind and its `text`, the form in which a message shows it: a string in its
// quotes, a number as written, and the words "an object" or "an array" in place of a container's
// contents.
TEST(AnswerJson, FindsTheValueAtAPointer) {
    using Kind = JsonValue::Kind;
    // In "/a~1b/~0" the ~1 stands for "/" and the ~0 for "~", so the steps are the member "a/b"
    // and then its member "~", 1.5. The empty pointer names the whole document.
    const struct {
        const char* pointer;
        Kind kind;
        const char* text;
    } found[] = {
        {"/messages/0/status", Kind::string, R"("0")"},
        {"/messages/1/status", Kind::number, "4"},
        {"/messages/1/ok", Kind::boolean, "false"},
        {"/messages/1/note", Kind::null, "null"},
        {"/messages/0", Kind::object, "an object"},
        {"/messages", Kind::array, "an array"},
        {"", Kind::object, "an object"},
        // RFC 6901's escapes of "/" and "~"
        {"/a~1b/~0", Kind::number, "1.5"},
        // written out in ASCII, whatever the string holds
        {"/text", Kind::string, R"("\u041f\u0440\u0438\u0432\u0435\u0442\n")"},
    };
    const AnswerJson json(kMessages);
    ASSERT_TRUE(json.isJson());
    for (const auto& c : found) {
        SCOPED_TRACE(c.pointer);
        const auto value = json.at(c.pointer);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->kind, c.kind);
        EXPECT_EQ(value->text, c.text);
    }
    // `string` holds the decoded characters in UTF-8, where `text` has them escaped; a value that
    // is no string, such as the number 4, leaves it unset.
    EXPECT_EQ(json.at("/text")->string, "Привет\n");
    EXPECT_EQ(json.at("/messages/1/status")->string, std::nullopt);

    // These give nullopt, not an exception. The array has elements 0 and 1, so 2 is past its end;
    // "-" is RFC 6901's name for the place after the last element; an index may not have the
    // leading zero of "01"; "/count/0" and "/text/0" step into a value without members; "messages"
    // lacks its leading "/", and ~2 is no escape.
    for (const char* nowhere :
         {"/messages/2", "/messages/-", "/messages/01", "/messages/x", "/count/0", "/text/0",
          "/missing", "/Messages", "messages", "/a~2b"}) {
        SCOPED_TRACE(nowhere);
        EXPECT_EQ(json.at(nowhere), std::nullopt);
    }
}

// A string is compared by its characters, so 0 holds for it and 0 in quotes does not. Other values
// are compared as JSON reads the expected text: 4, 4.0 and 4e0 are one number, while 04 is no JSON
// and does not hold. A missing member is not the same as null.
TEST(AnswerJson, HoldsAStringByItsCharactersAndOtherValuesAsJsonReadsThem) {
    const AnswerJson json(kMessages);
    const struct {
        const char* pointer;
        const char* expected;
        bool holds;
    } cases[] = {
        {"/messages/0/status", "0", true},   {"/messages/0/status", "\"0\"", false},
        {"/messages/0/status", "00", false}, {"/messages/1/status", "4", true},
        {"/messages/1/status", "4.0", true}, {"/messages/1/status", "4e0", true},
        {"/messages/1/status", "04", false}, {"/messages/1/status", "\"4\"", false},
        {"/messages/1/ok", "false", true},   {"/messages/1/ok", "0", false},
        {"/messages/1/note", "null", true},  {"/messages/1/note", "", false},
        {"/text", "Привет\n", true},         {"/messages/0", "{}", false},
        {"/messages", "[]", false},          {"/missing", "null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pointer) + "=" + c.expected);
        EXPECT_EQ(json.holds(c.pointer, c.expected), c.holds);
    }
}

// A body that is not JSON has no root: at("") gives nullopt and holds() is false even for "null",
// so a rule cannot be met by a page or by a cut document.
TEST(AnswerJson, AnythingButOneWholeJsonTextIsNoJson) {
    // JSON text is UTF-8, where 0xCF must be followed by a continuation byte, which the 0xF0 of
    // the Windows-1251 row is not. 1e400 is well formed, but the largest double is about 1.8e308.
    // The last row opens 65,536 arrays and closes none.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"a page", "<html>accepted</html>"},
        {"cut", R"({"status": "0")"},
        {"bytes after the value", "{} {}"},
        {"a string in Windows-1251", "{\"text\": \"\xCF\xF0\xE8\xE2\xE5\xF2\"}"},
        {"a number beyond a double", "1e400"},
        {"comments", "{/* ok */}"},
        {"a cut that leaves all open", std::string(64 * 1024, '[')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AnswerJson json(c.body);
        EXPECT_FALSE(json.isJson());
        EXPECT_EQ(json.at(""), std::nullopt);
        EXPECT_FALSE(json.holds("", "null"));
    }
    // a line end after the value is JSON's own whitespace
    EXPECT_TRUE(AnswerJson("{\"status\": 0}\r\n").isJson());
}

// A document nested as deep as 64 KiB allows, and one as large, are read, looked into and
// freed without a recursion that deep: under the sanitizers a recursive reader overflows.
TEST(AnswerJson, NestingAsDeepAsAnAnswerAllowsCostsNoStack) {
    // 32,760 opening and as many closing brackets around one digit make 65,521 bytes, just under
    // 65,536.
    const std::size_t depth = 32 * 1024 - 8;
    const std::string arrays = std::string(depth, '[') + "0" + std::string(depth, ']');
    const AnswerJson nested(arrays);
    ASSERT_TRUE(nested.isJson());
    EXPECT_EQ(nested.at("")->text, "an array");
    // Three steps down there is still an array, as the 0 lies 32,760 levels deep; and the outer
    // array does not hold "0" because its innermost element does.
    EXPECT_EQ(nested.at("/0/0/0")->kind, JsonValue::Kind::array);
    EXPECT_FALSE(nested.holds("", "0"));

    std::string objects;
    for (std::size_t i = 0; i < 12 * 1024; ++i) {
        objects += R"({"a":)";
    }
    objects += "1" + std::string(12 * 1024, '}');
    const AnswerJson members(objects);
    ASSERT_TRUE(members.isJson());
    EXPECT_EQ(members.at("/a/a/a")->text, "an object");

    // Wide instead of deep: 13,000 pairs of numbers take the indexes 0 to 25,999, so "end" stands
    // at 26,000.
    std::string wide = "[";
    for (int i = 0; i < 13000; ++i) {
        wide += "1,1e5,";
    }
    wide += "\"end\"]";
    const AnswerJson many(wide);
    ASSERT_TRUE(many.isJson());
    EXPECT_EQ(many.at("/26000")->string, "end");
}

// The base that the helpers below add one rule to; its name is the "Api" of the expected messages.
DeliveryTerms terms() {
    DeliveryTerms terms;
    terms.gateName = "Api";
    return terms;
}

DeliveryTerms withOkStatuses(std::vector<StatusRange> ranges) {
    DeliveryTerms t = terms();
    t.okStatuses = std::move(ranges);
    return t;
}

DeliveryTerms withReplyJson(std::string pointer, std::string value) {
    DeliveryTerms t = terms();
    t.replyJson = JsonRule{std::move(pointer), std::move(value)};
    return t;
}

// Takes the terms by value, so that an id can be asked for on top of another rule while the
// caller's terms stay as they were.
DeliveryTerms withMessageId(DeliveryTerms t, std::string pointer) {
    t.messageIdPointer = std::move(pointer);
    return t;
}

GateAnswer read(std::string_view bytes) {
    AnswerReader reader;
    reader.append(bytes);
    return reader.answer();
}

// Gives no Content-Length, so the body runs to the end of the bytes and does not count as cut.
std::string ok(std::string_view status, std::string_view body) {
    return std::string("HTTP/1.1 ").append(status).append("\r\n\r\n").append(body);
}

// Runs each answer through the reader and the judge and pins the outcome together with its
// wording. With an okstatus list a listed 409 is delivered and an unlisted 204 rejected, while an
// unlisted 302 stays unconfirmed. The status comes before replyjson: a 500 is rejected for its
// status though its body meets the rule. A messageid adds to the message of a delivery, and an id
// that is not found does not spoil it.
TEST(AnswerRules, TheAnswerKeysMustEachHoldForDelivered) {
    const std::string error = R"({"messages": [{"status": "4", "error-text": "Bad Credentials"}]})";
    const std::string fine = R"({"messages": [{"status": "0", "message-id": "0A1B"}]})";
    // Chunk sizes are hexadecimal: 7 bytes, then 0x16 = 22. The break falls inside the name
    // "messages", so the rule can be met only by the joined body.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                "7\r\n{\"messa\r\n"
                                "16\r\nges\": [{\"status\": 0}]}\r\n0\r\n\r\n";
    const DeliveryTerms status = withReplyJson("/messages/0/status", "0");
    // In the row of the long value the message keeps 200 characters, the opening quote and 199 of
    // the 300 x, and adds "...". In the terminal row the JSON decodes to ESC, "[2J", a backslash
    // and "ж"; the message writes the ESC, the backslash and the two bytes of "ж" as \x1B, \x5C
    // and \xD0\xB6.
    const struct {
        const char* name;
        std::string answer;
        DeliveryTerms terms;
        Outcome outcome;
        std::string message;
    } cases[] = {
        // okstatus
        {"a listed status", ok("202 Accepted", ""), withOkStatuses({{200, 202}}),
         Outcome::delivered, "HTTP/1.1 202 Accepted"},
        {"a listed status of 400 and above", ok("409 Conflict", ""),
         withOkStatuses({{200, 200}, {409, 409}}), Outcome::delivered, "HTTP/1.1 409 Conflict"},
        {"a listed 3xx", ok("302 Found", ""), withOkStatuses({{302, 302}}), Outcome::delivered,
         "HTTP/1.1 302 Found"},
        {"an unlisted 2xx", ok("204 No Content", ""), withOkStatuses({{200, 202}}),
         Outcome::rejected, "Gate Api answered \"HTTP/1.1 204 No Content\" not in 200-202"},
        {"an unlisted 5xx", ok("500 Oops", ""), withOkStatuses({{200, 202}, {204, 204}}),
         Outcome::rejected, "Gate Api answered \"HTTP/1.1 500 Oops\" not in 200-202,204"},
        {"an unlisted 3xx", "HTTP/1.1 302 Found\r\nLocation: /login\r\n\r\n",
         withOkStatuses({{200, 202}}), Outcome::notConfirmed, "HTTP/1.1 302 Found, to /login"},
        {"no HTTP, with okstatus", "OK queued", withOkStatuses({{200, 200}}), Outcome::notConfirmed,
         "no HTTP answer: \"OK queued\""},

        // replyjson
        {"200 with a JSON error status", ok("200 OK", error), status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" with /messages/0/status \"4\""},
        {"200 with the status asked for", ok("200 OK", fine), status, Outcome::delivered,
         "HTTP/1.1 200 OK"},
        {"a number where a string was written", ok("200 OK", R"({"messages":[{"status":4}]})"),
         status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" with /messages/0/status 4"},
        {"no such member", ok("200 OK", R"({"messages": []})"), status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" without /messages/0/status"},
        {"an object where a value was asked for", ok("200 OK", R"({"messages": [{"status": {}}]})"),
         status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" with /messages/0/status an object"},
        {"a page", ok("200 OK", "<p>accepted</p>"), status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" without a JSON body"},
        {"no body", ok("200 OK", ""), status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" without a JSON body"},
        {"a chunked JSON body", chunked, status, Outcome::delivered, "HTTP/1.1 200 OK"},
        {"a long value, cut", ok("200 OK", "{\"s\": \"" + std::string(300, 'x') + "\"}"),
         withReplyJson("/s", "0"), Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" with /s \"" + std::string(199, 'x') + "..."},
        {"an error status before the body", ok("500 Oops", fine), status, Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 500 Oops\""},
        {"no HTTP, with replyjson", fine, status, Outcome::notConfirmed,
         "no HTTP answer: \"" + fine + "\""},
        {"a 3xx holding JSON, without a reply string", "HTTP/1.1 303 See Other\r\n\r\n" + fine,
         status, Outcome::notConfirmed, "HTTP/1.1 303 See Other"},

        // messageid
        {"201 with an id", ok("201 Created", R"({"id": 17})"), withMessageId(terms(), "/id"),
         Outcome::delivered, "HTTP/1.1 201 Created, id 17"},
        {"a string id in an array", ok("200 OK", fine),
         withMessageId(status, "/messages/0/message-id"), Outcome::delivered,
         "HTTP/1.1 200 OK, id 0A1B"},
        {"an id that would steer a terminal", ok("200 OK", R"({"id": "\u001b[2J\\ж"})"),
         withMessageId(terms(), "/id"), Outcome::delivered,
         "HTTP/1.1 200 OK, id \\x1B[2J\\x5C\\xD0\\xB6"},
        {"no id where it should be", ok("200 OK", R"({"id": null})"), withMessageId(terms(), "/id"),
         Outcome::delivered, "HTTP/1.1 200 OK"},
        {"an id in a page", ok("200 OK", "id 17"), withMessageId(terms(), "/id"),
         Outcome::delivered, "HTTP/1.1 200 OK"},
        {"an id of a rejection", ok("200 OK", error),
         withMessageId(status, "/messages/0/error-text"), Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" with /messages/0/status \"4\""},

        // an answer that the gate cut: the JSON read only whole
        {"the JSON status in a body short of its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + fine, status, Outcome::notConfirmed,
         "the answer was cut"},
        {"a JSON error in a body short of its length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + error, status, Outcome::notConfirmed,
         "the answer was cut"},
        {"an id in a body short of its length, no rule reading it",
         "HTTP/1.1 201 Created\r\nContent-Length: 99\r\n\r\n{\"id\": 17}",
         withMessageId(terms(), "/id"), Outcome::delivered, "HTTP/1.1 201 Created (answer cut)"},
        {"an id in chunks without the last one",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\nB\r\n{\"id\": 17}\r\n",
         withMessageId(terms(), "/id"), Outcome::delivered, "HTTP/1.1 201 Created (answer cut)"},
        {"a listed status with lengths that differ",
         "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nContent-Length: 2\r\n\r\n",
         withOkStatuses({{200, 202}}), Outcome::notConfirmed,
         "the answer's Content-Length is invalid"},
        {"a listed status, its head cut", "HTTP/1.1 202 Accepted\r\n", withOkStatuses({{200, 202}}),
         Outcome::notConfirmed, "the answer was cut"},
        {"an unlisted status, its body cut", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + fine,
         withOkStatuses({{202, 202}}), Outcome::rejected,
         "Gate Api answered \"HTTP/1.1 200 OK\" not in 202 (answer cut)"},
    };
    // In the rows with a body short of its length, replyjson leaves the answer unconfirmed whether
    // the JSON that came would pass or fail. With no rule on the body the status decides: a 201 is
    // delivered with "(answer cut)" and without its id, and an unlisted 200 is rejected. Differing
    // lengths or a cut head leave even a listed status unconfirmed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Verdict verdict = judgeAnswer(read(c.answer), c.terms);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.message, c.message);
        // The id is set exactly when the message shows one, so a rejection, a null id and a page
        // that is no JSON must leave it empty.
        EXPECT_EQ(verdict.messageId.has_value(), c.message.find(", id ") != std::string::npos);
    }
}

// With both rules set, meeting one is not enough, and the message names the one that failed: the
// missing "accepted" for the second body, the status 1 for the third.
TEST(AnswerRules, TheReplyStringAndTheReplyJsonHoldTogether) {
    DeliveryTerms both = withReplyJson("/status", "0");
    both.replyString = "accepted";
    const std::string taken = R"({"status": "0", "text": "accepted"})";
    EXPECT_EQ(judgeAnswer(read(ok("200 OK", taken)), both).outcome, Outcome::delivered);
    EXPECT_EQ(judgeAnswer(read(ok("200 OK", R"({"status": "0"})")), both).message,
              "Gate Api answered \"HTTP/1.1 200 OK\" without \"accepted\"");
    EXPECT_EQ(judgeAnswer(read(ok("200 OK", R"({"status": 1, "t": "accepted"})")), both).message,
              "Gate Api answered \"HTTP/1.1 200 OK\" with /status 1");
    // an old form's thank-you redirect, when the JSON holds too
    const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /accepted\r\n\r\n";
    // With the JSON after it the redirect is a delivery; alone it has no body for the JSON rule,
    // and its message is that of a plain redirect.
    EXPECT_EQ(judgeAnswer(read(redirect + taken), both).outcome, Outcome::delivered);
    EXPECT_EQ(judgeAnswer(read(redirect), both).message, "HTTP/1.1 302 Found, to /accepted");
    // a non-HTTP answer says nothing that a gate's JSON rule could hold to
    DeliveryTerms reply = terms();
    // Text without a status line can be delivered by the reply string alone; with the JSON rule
    // added, the same text stays unconfirmed.
    reply.replyString = "accepted";
    EXPECT_EQ(judgeAnswer(read("accepted"), reply).outcome, Outcome::delivered);
    EXPECT_EQ(judgeAnswer(read("accepted"), both).outcome, Outcome::notConfirmed);
}

// Follows the id through reportAttempt(): `messageId` keeps the characters as they are, while the
// message escapes the two UTF-8 bytes of "Ж", D0 and 96.
TEST(AnswerRules, TheReportCarriesTheId) {
    AttemptEnd end;
    end.requestWritten = true;
    end.answer = read(ok("201 Created", R"({"data": {"id": "Ж-17"}})"));
    const AttemptReport report =
        reportAttempt(end, "gatehost", 80, withMessageId(terms(), "/data/id"));
    EXPECT_EQ(report.outcome, Outcome::delivered);
    EXPECT_EQ(report.messageId, "Ж-17");
    EXPECT_EQ(report.message, "HTTP/1.1 201 Created, id \\xD0\\x96-17");
}

// The settings' text comes in Windows-1251 and the terms hold UTF-8, so each Cyrillic byte below
// turns into two. A key left out sets no rule.
TEST(DeliveryTerms, TakeTheAnswerKeysApart) {
    Gateway gate;
    gate.name = "\xD8\xEB\xFE\xE7"; // "Шлюз"
    DeliveryTerms plain = deliveryTerms(gate, "");
    EXPECT_TRUE(plain.okStatuses.empty());
    EXPECT_FALSE(plain.replyJson);
    EXPECT_FALSE(plain.messageIdPointer);

    gate.okstatus = "200-202, 204";
    // The split is at the first "=", so a value may hold another one: "принято=1" stays whole.
    gate.replyjson = "/messages/0/status=\xEF\xF0\xE8\xED\xFF\xF2\xEE=1"; // "принято=1"
    gate.messageid = "/\xE8\xE4";                                         // "/ид"
    const DeliveryTerms terms = deliveryTerms(gate, "");
    EXPECT_EQ(terms.okStatuses, (std::vector<StatusRange>{{200, 202}, {204, 204}}));
    ASSERT_TRUE(terms.replyJson);
    EXPECT_EQ(terms.replyJson->pointer, "/messages/0/status");
    EXPECT_EQ(terms.replyJson->value, "принято=1");
    EXPECT_EQ(terms.messageIdPointer, "/ид");
}

// A key that no answer could be judged by stops the send before anything goes out: a gate
// never reports a message as taken by a rule it could not read.
TEST(DeliveryTerms, RefuseAnswerKeysThatDoNotParse) {
    // `error` is the exact message, with the gate's name in UTF-8. "status" has no "=" and so is
    // no rule at all, while "status=0" splits and then fails by its pointer. The last row has two
    // bad keys, and okstatus is the one reported, so it is checked before messageid.
    const struct {
        const char* okstatus;
        const char* replyjson;
        const char* messageid;
        const char* error;
    } cases[] = {
        {"200-2x", "", "",
         "Gate Шлюз: okstatus=200-2x is no list of HTTP statuses such as "
         "200-202,204"},
        {"", "status", "", "Gate Шлюз: replyjson=status is not POINTER=VALUE"},
        {"", "status=0", "",
         "Gate Шлюз: replyjson=status=0: its pointer must be empty or begin with /"},
        {"", "/a~2=0", "",
         "Gate Шлюз: replyjson=/a~2=0: its pointer holds a ~ followed by neither 0 nor 1"},
        {"", "", "id",
         "Gate Шлюз: messageid=id is no JSON pointer: it must be empty or begin "
         "with /"},
        {"600", "", "id",
         "Gate Шлюз: okstatus=600 is no list of HTTP statuses such as "
         "200-202,204"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Gateway gate;
        gate.name = "\xD8\xEB\xFE\xE7";
        gate.okstatus = c.okstatus;
        gate.replyjson = c.replyjson;
        gate.messageid = c.messageid;
        EXPECT_THROW_MSG((void)deliveryTerms(gate, ""), c.error);
    }
}

} // namespace
} // namespace telvoro
