#include "answer/AttemptReport.h"

#include "answer/AnswerRules.h"
#include "answer/HostAddress.h"
#include "base/TextBytes.h"

#include <algorithm>
#include <span>

namespace telvoro {
namespace {

// The answer as the report may quote it: each part that holds the gate's words with every
// form of the secret masked before anything escapes, cuts or reads them as JSON, so that no
// message, record or window shows even a part of one; each part keeps its length.
[[nodiscard]] GateAnswer maskedAnswer(GateAnswer answer, std::span<const std::string> forms) {
    const auto mask = [&](std::string& text) { text = maskedSecrets(std::move(text), forms); };
    mask(answer.bytes);
    mask(answer.lastInterim);
    if (answer.final) {
        HttpAnswer& final = *answer.final;
        mask(final.statusLine);
        mask(final.head);
        for (HttpHeader& header : final.headers) {
            mask(header.name);
            mask(header.value);
        }
        mask(final.body);
    }
    return answer;
}

// Whether `location` leads to `host` over https, at any port, with the request's own `path`
// (the query aside): the gate's page itself moved to TLS. A comparison of the Location's
// start and path, not a parse: anything else is some other page.
[[nodiscard]] bool movedToHttps(std::string_view location, std::string_view host,
                                std::string_view path) {
    const std::string origin = "https://" + bracketedHost(host);
    if (location.size() < origin.size() ||
        !equalsIgnoringAsciiCase(location.substr(0, origin.size()), origin)) {
        return false;
    }
    std::string_view rest = location.substr(origin.size());
    if (rest.starts_with(':')) {
        rest = rest.substr(std::min(rest.find_first_not_of("0123456789", 1), rest.size()));
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    // an origin alone is its root (RFC 9110, 4.2.3)
    return (rest.empty() ? std::string_view("/") : rest) == path;
}

} // namespace

AttemptReport reportAttempt(const AttemptEnd& end, std::string_view host, std::uint16_t port,
                            const DeliveryTerms& terms) {
    std::optional<GateAnswer> masked;
    if (!terms.secretForms.empty()) {
        masked = maskedAnswer(end.answer, terms.secretForms);
    }
    const GateAnswer& answer = masked ? *masked : end.answer;
    AttemptReport report;
    report.requestWritten = end.requestWritten;
    report.bytesSent = end.bytesSent;
    report.host = host;
    report.port = port;
    report.gateName = terms.gateName;
    report.tag = terms.tag;
    report.reportTokenHash = terms.reportTokenHash;
    if (terms.keepsAnswer) {
        report.answer = answer;
    }
    if (const std::optional<HttpAnswer>& final = answer.final) {
        report.httpStatus = final->status;
        report.statusLine = printableStatusLine(final->statusLine);
        if (end.answer.cut()) {
            report.statusLine.append(kAnswerCutMark);
        }
        if (const auto location = final->header("Location")) {
            report.location = printableStatusLine(*location);
        }
        if (const auto retryAfter = final->header("Retry-After")) {
            // whole, however long: cut, a number of many digits would read as no number
            report.retryAfter = escapedBytes(*retryAfter, HighBytes::escaped);
        }
    }
    const bool silent = answer.bytes.empty();
    if (!end.requestWritten || (silent && end.failure)) {
        report.outcome = end.requestWritten ? Outcome::notConfirmed : Outcome::notDelivered;
        report.message = end.failure ? failureText(*end.failure, host, port) : std::string();
        return report;
    }
    Verdict verdict = judgeAnswer(answer, terms);
    report.outcome = verdict.outcome;
    report.message = std::move(verdict.message);
    report.messageId = std::move(verdict.messageId);
    // the request, and any secret in it, crossed the network in the clear; the Location is
    // compared as it came, a secret in its path and all
    const std::optional<HttpAnswer>& final = end.answer.final;
    if (report.outcome == Outcome::notConfirmed && !terms.tls && final && final->status >= 300 &&
        final->status < 400) {
        if (const auto location = final->header("Location");
            location && movedToHttps(*location, host, terms.requestPath)) {
            report.message.append(kMovedToHttps);
        }
    }
    return report;
}

AttemptReport reportBeforeSending(const Gateway* gate, std::string_view gateName,
                                  std::string message) {
    AttemptReport report;
    report.outcome = Outcome::notDelivered;
    report.message = std::move(message);
    report.gateName = gateName;
    if (gate != nullptr) {
        report.host = gate->host.view();
        report.port = gate->port;
        report.gateName = gate->name.view();
    }
    return report;
}

} // namespace telvoro
