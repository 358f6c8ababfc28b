#include "fromcurl/GateDraft.h"

#include "base/TextBytes.h"
#include "catalogue/CatalogueRecords.h"
#include "dispatch/GateTemplate.h"
#include "dispatch/RequestComposer.h"
#include "fromcurl/ExampleError.h"
#include "fromcurl/ExampleFields.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace telvoro::fromcurl {
namespace {

using namespace std::string_literals;

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), asciiLower);
    return out;
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::ranges::any_of(
        names, [&](std::string_view each) { return equalsIgnoringAsciiCase(name, each); });
}

bool holdsAny(std::string_view name, std::initializer_list<std::string_view> parts) {
    const std::string folded = lower(name);
    return std::ranges::any_of(
        parts, [&](std::string_view part) { return folded.find(part) != std::string::npos; });
}

// The media type of a Content-Type value, its parameters left out, in small letters.
std::string mediaType(std::string_view contentType) {
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    const std::size_t start = type.find_first_not_of(" \t");
    const std::size_t end = type.find_last_not_of(" \t");
    return start == std::string_view::npos ? std::string()
                                           : lower(type.substr(start, end - start + 1));
}

enum class BodyKind { form, json, xml, other };

BodyKind bodyKind(const ExampleRequest& request) {
    const std::string type = mediaType(request.contentType.value_or(""));
    if (request.json || type == "application/json" || type.ends_with("+json")) {
        return BodyKind::json;
    }
    if (type == "application/xml" || type == "text/xml" || type.ends_with("+xml")) {
        return BodyKind::xml;
    }
    return type == "application/x-www-form-urlencoded" ? BodyKind::form : BodyKind::other;
}

// A value of the example that a placeholder may take: a field, or a header line's.
struct Candidate {
    FieldText* text = nullptr; // the field's; nullptr for a header line
    std::size_t index = 0;     // the field's in its text, or the header line's
    std::string name;
    std::string value;
    std::string where;
};

std::string inWords(const std::vector<Candidate>& candidates) {
    std::string words;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        words.append(i == 0                       ? ""
                     : i + 1 == candidates.size() ? " and "
                                                  : ", ")
            .append(candidates[i].where);
    }
    return words;
}

class Drafter {
public:
    Drafter(const ExampleRequest& request, const ExampleValues& values)
        : m_request(request), m_values(values) {}

    GateDraft draft() && {
        GateDraft& draft = m_draft;
        draft.notes = m_request.notes;
        readTexts();
        const Candidate number = placed("number", m_values.number, isNumberName,
                                        "to, phone, number, msisdn, recipient, recipients, "
                                        "destination or dst");
        (void)placed("text", m_values.text, isTextName, "text, body, message, msg or content");
        credentials();
        keys(number.value);
        return std::move(m_draft);
    }

private:
    void readTexts() {
        if (m_request.query) {
            m_query = formText(*m_request.query, "the query");
        }
        if (!m_request.body) {
            return;
        }
        const std::string& body = *m_request.body;
        m_bodyKind = bodyKind(m_request);
        switch (m_bodyKind) {
        case BodyKind::form:
            m_body = formText(body, "the body");
            break;
        case BodyKind::json:
            m_body = jsonText(body);
            break;
        case BodyKind::xml:
            m_body = xmlText(body);
            break;
        case BodyKind::other:
            break;
        }
        if (!m_body) {
            if (m_bodyKind == BodyKind::json) {
                m_draft.notes.push_back("the body's type is JSON, but it does not read as JSON "
                                        "with each member's name once: it goes out as it stands");
            } else if (m_bodyKind == BodyKind::xml) {
                m_draft.notes.push_back("the body's type is XML, but it is no well-formed XML: it "
                                        "goes out as it stands");
            }
            m_body = plainText(body);
            m_plainBody = true;
        }
    }

    // The fields of the query and the body that `matches`.
    template <typename Matches>
    std::vector<Candidate> fieldsWhere(Matches matches) {
        std::vector<Candidate> found;
        for (FieldText* text : {m_query.get(), m_body.get()}) {
            if (text == nullptr) {
                continue;
            }
            const auto& fields = text->fields();
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (matches(fields[i]) &&
                    std::ranges::find(m_taken, std::pair{text, i}) == m_taken.end()) {
                    found.push_back({text, i, fields[i].name, fields[i].value, fields[i].where});
                }
            }
        }
        return found;
    }

    // The field that {`placeholder`} takes: the one whose value is `given`, or without it the
    // one of a name that `named` knows.
    Candidate placed(const std::string& placeholder, const std::optional<std::string>& given,
                     bool (*named)(std::string_view), std::string_view names) {
        const auto found = fieldsWhere(
            [&](const Field& field) { return given ? field.value == *given : named(field.name); });
        const std::string option = "--" + placeholder;
        if (found.empty() && given) {
            const bool inBody = m_request.body && m_request.body->find(*given) != std::string::npos;
            throw ExampleError("no field of the example holds " + option + "'s " + *given +
                               (inBody ? "; the body holds it, but is no form, JSON or XML "
                                         "that from-curl reads"
                                       : ""));
        }
        if (found.empty()) {
            throw ExampleError("no field of the example is named " + std::string(names) +
                               ": give " + option + " with the example's " + placeholder);
        }
        if (found.size() > 1) {
            throw ExampleError("the " + placeholder + " may be " + inWords(found) + ": give " +
                               option + " with the example's " + placeholder);
        }
        if (isCredentialName(found.front().name)) {
            throw ExampleError("the " + placeholder + " stands in " + found.front().where +
                               ", which is named like a credential");
        }
        found.front().text->place(found.front().index, placeholder);
        m_taken.emplace_back(found.front().text, found.front().index);
        m_draft.notes.push_back("the " + placeholder + ": " + found.front().where + " (" +
                                found.front().value + ")");
        return found.front();
    }

    // The credentials become user= and the secret, and their places placeholders.
    void credentials() {
        std::vector<Candidate> found =
            fieldsWhere([](const Field& field) { return isCredentialName(field.name); });
        const auto& headers = m_request.headers;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const bool authorization = equalsIgnoringAsciiCase(headers[i].name, "Authorization");
            if (authorization || isCredentialName(headers[i].name)) {
                found.push_back({nullptr, i, headers[i].name, token(headers[i], authorization),
                                 "the " + headers[i].name + " line"});
            }
        }
        if (const auto& basic = m_request.basic) {
            if (!found.empty()) {
                throw ExampleError("the example holds credentials besides " + basic->from +
                                   "'s: " + inWords(found));
            }
            user(basic->user, basic->from + "'s user");
            secret(basic->password, basic->from + "'s password");
            return;
        }
        if (found.size() > 2) {
            throw ExampleError("the example holds more credentials than a gate's user and "
                               "secret: " +
                               inWords(found));
        }
        if (found.size() == 2) {
            const bool first = isSecretName(found[0].name);
            if (first == isSecretName(found[1].name)) {
                throw ExampleError("the example holds two credentials, " + inWords(found) +
                                   ", and not one of them alone is named like a secret or "
                                   "password");
            }
            const Candidate& identifier = found[first ? 1 : 0];
            put(identifier, "user");
            user(identifier.value, identifier.where);
            found.erase(found.begin() + (first ? 1 : 0));
        }
        if (found.size() == 1) {
            put(found.front(), "secret");
            secret(found.front().value, found.front().where);
        }
    }

    // What a credential's header line sends as the secret: the token after an
    // Authorization's scheme (or its whole value, of a single word), any other's value.
    static std::string token(const HeaderLine& header, bool authorization) {
        const std::string_view value = header.value;
        const std::size_t blank = value.find_first_of(" \t");
        if (!authorization || blank == std::string_view::npos) {
            return std::string(value);
        }
        const std::string_view rest = value.substr(value.find_first_not_of(" \t", blank));
        if (rest.find_first_of(" \t") != std::string_view::npos) {
            throw ExampleError("the Authorization line holds more than a scheme and a token, "
                               "which a gate cannot send");
        }
        return std::string(rest);
    }

    void put(const Candidate& candidate, const std::string& placeholder) {
        if (candidate.text != nullptr) {
            candidate.text->place(candidate.index, placeholder);
        } else {
            m_headerPlaceholders.emplace_back(candidate.index, placeholder);
        }
    }

    void user(const std::string& value, const std::string& where) {
        m_user = value;
        m_draft.notes.push_back("the user: " + where + " (" + value + ")");
    }

    void secret(const std::string& value, const std::string& where) {
        if (value.empty()) {
            throw ExampleError("the example's secret, " + where + ", is empty");
        }
        m_draft.secret = value;
        m_draft.secretFrom = where;
    }

    // The gate's keys from what the request and the placeholders make of it.
    void keys(const std::string& number) {
        const ExampleRequest& request = m_request;
        const bool get = equalsIgnoringAsciiCase(request.method, "GET");
        key("host", request.host);
        key("port", std::to_string(request.port));
        if (request.referer && equalsIgnoringAsciiCase(*request.referer, kNoReferer)) {
            throw ExampleError("the example sends the Referer none, which referer=none would "
                               "not send");
        }
        key("referer", request.referer.value_or(std::string(kNoReferer)));
        TemplateBuilder path(TemplatePlace::path);
        path.literal(request.path);
        std::string target = path.finish();
        if (m_query) {
            target.append("?").append(m_query->templateText(TemplatePlace::path));
        }
        key("path", target);
        key("method", request.method);
        key("encoding", "UTF8");
        if (!get) {
            key("contenttype", request.contentType.value_or(""));
        }
        key("hostheader", "1");
        key("tls", request.tls ? "1" : "0");
        if (request.caFile) {
            key("cafile", *request.caFile);
        }
        if (request.timeout) {
            key("timeout", std::to_string(*request.timeout));
        }
        if (m_body) {
            const std::string body = m_body->templateText(TemplatePlace::body);
            if ((m_plainBody || m_bodyKind == BodyKind::xml) && !number.empty() &&
                body.find(number) != std::string::npos) {
                throw ExampleError("the body holds the number " + number +
                                   " where from-curl cannot place it: in no element's text "
                                   "alone, or in a body of no form that it reads");
            }
            key("body", body);
            key("bodyformat", m_bodyKind == BodyKind::json  ? "json"
                              : m_bodyKind == BodyKind::xml ? "xml"
                                                            : "form");
        }
        headerKeys();
        if (m_user) {
            key("user", *m_user);
        }
        for (const GateKey& each : m_draft.keys) {
            const auto high = std::ranges::find_if(
                each.value, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            if (high != each.value.end()) {
                throw ExampleError(each.key + "= would hold a byte from 0x80 up, which a gate "
                                              "sends in Windows-1251: only {number} and {text} "
                                              "go out in UTF-8");
            }
        }
    }

    void headerKeys() {
        std::vector<std::string> lines;
        const auto& headers = m_request.headers;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const HeaderLine& header = headers[i];
            if (!isHeaderLine(header.line)) {
                throw ExampleError("-H " + header.name +
                                   ": no header line that a gate can send (a token's name, a "
                                   "value without control bytes)");
            }
            const auto placeholder = std::ranges::find(m_headerPlaceholders, i,
                                                       &std::pair<std::size_t, std::string>::first);
            TemplateBuilder line(TemplatePlace::header);
            if (placeholder == m_headerPlaceholders.end()) {
                line.literal(header.line);
            } else {
                const std::string value =
                    token(header, equalsIgnoringAsciiCase(header.name, "Authorization"));
                line.literal(std::string_view(header.line).substr(0, header.line.rfind(value)));
                line.placeholder(placeholder->second);
            }
            lines.push_back(line.finish());
        }
        if (const auto& basic = m_request.basic) {
            TemplateBuilder line(TemplatePlace::header);
            line.literal(basic->line);
            line.placeholder("basic");
            lines.push_back(line.finish());
        }
        if (lines.size() > kMaxHeaderLines) {
            throw ExampleError("the example sends " + std::to_string(lines.size()) +
                               " header lines of its own; a gate sends at most " +
                               std::to_string(kMaxHeaderLines));
        }
        if (lines.empty()) {
            return;
        }
        key("headerscount", std::to_string(lines.size()));
        for (std::size_t n = 1; n <= lines.size(); ++n) {
            key("header_" + std::to_string(n), lines[n - 1]);
        }
    }

    void key(std::string name, std::string value) {
        m_draft.keys.push_back({std::move(name), std::move(value)});
    }

    const ExampleRequest& m_request;
    const ExampleValues& m_values;
    GateDraft m_draft;
    std::unique_ptr<FieldText> m_query;
    std::unique_ptr<FieldText> m_body;
    BodyKind m_bodyKind = BodyKind::other;
    std::vector<std::pair<FieldText*, std::size_t>> m_taken; // the number's and the text's
    bool m_plainBody = false; // a body of no form that from-curl reads
    std::optional<std::string> m_user;
    std::vector<std::pair<std::size_t, std::string>> m_headerPlaceholders;
};

} // namespace

bool isNumberName(std::string_view name) {
    return oneOf(
        name, {"to", "phone", "number", "msisdn", "recipient", "recipients", "destination", "dst"});
}

bool isTextName(std::string_view name) {
    return oneOf(name, {"text", "body", "message", "msg", "content"});
}

bool isCredentialName(std::string_view name) {
    return equalsIgnoringAsciiCase(name, "api_id") ||
           holdsAny(name, {"key", "token", "secret", "pass", "psw", "auth"});
}

bool isSecretName(std::string_view name) {
    return holdsAny(name, {"secret", "pass", "psw"});
}

GateDraft draftGate(const ExampleRequest& request, const ExampleValues& values) {
    return Drafter(request, values).draft();
}

} // namespace telvoro::fromcurl
