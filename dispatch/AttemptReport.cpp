/*
 * Turns the end of one delivery attempt into a plain report, and writes such a report for a
 * request that stopped before sending. reportAttempt fills in what is known whatever the outcome,
 * then takes the outcome from the failure or, where there is something to judge, from judgeAnswer.
 */
#include "dispatch/AttemptReport.h"

#include "cyrcoder/TextBytes.h"
#include "dispatch/AnswerRules.h"

namespace telvoro {

AttemptReport reportAttempt(const AttemptEnd& end, std::string_view host, std::uint16_t port,
                            const DeliveryTerms& terms) {
    AttemptReport report;
    report.requestWritten = end.requestWritten;
    report.bytesSent = end.bytesSent;
    report.host = host;
    report.port = port;
    report.gateName = terms.gateName;
    report.tag = terms.tag;
    if (const std::optional<HttpAnswer>& final = end.answer.final) {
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
    const bool silent = end.answer.bytes.empty();
    // A request that did not go out whole counts as not delivered, whatever came back. After a
    // whole request, a failure without a byte in answer leaves open whether the gate took it. Once
    // bytes came, they are judged and the failure is left aside.
    if (!end.requestWritten || (silent && end.failure)) {
        report.outcome = end.requestWritten ? Outcome::notConfirmed : Outcome::notDelivered;
        report.message = end.failure ? failureText(*end.failure, host, port) : std::string();
        return report;
    }
    Verdict verdict = judgeAnswer(end.answer, terms);
    report.outcome = verdict.outcome;
    report.message = std::move(verdict.message);
    report.messageId = std::move(verdict.messageId);
    return report;
}

AttemptReport reportBeforeSending(const Gateway* gate, std::string_view gateName,
                                  std::string message) {
    AttemptReport report;
    report.outcome = Outcome::notDelivered;
    report.message = std::move(message);
    report.gateName = gateName;
    // A gate's own name replaces `gateName`, which stands only when there is no gate.
    if (gate != nullptr) {
        report.host = gate->host.view();
        report.port = gate->port;
        report.gateName = gate->name.view();
    }
    return report;
}

} // namespace telvoro
