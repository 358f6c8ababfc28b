/*
 * Turns a gate's status answer or its callback into a state and decides what polling does next.
 * Both ways in, judgeStatusAnswer() and callbackState(), read a body through bodyState(), so a
 * JSON value or a first line means the same in either. A status answer is sorted by its HTTP
 * status before its body is looked at. Only judgeStatusAnswer() also gives the state its kind; a
 * caller of callbackState() gets the bare state.
 */
#include "report/ReportState.h"

#include "answer/AnswerJson.h"
#include "base/TextBytes.h"

#include <algorithm>

namespace telvoro {
namespace {

[[nodiscard]] bool lists(const std::vector<std::string>& states, std::string_view state) {
    return std::ranges::any_of(
        states, [&](const std::string& listed) { return equalsIgnoringAsciiCase(listed, state); });
}

// The first line of `body`, without the blanks around it.
[[nodiscard]] std::string firstLine(std::string_view body) {
    // Without a line break find_first_of() gives npos and the whole body is the line; a body that
    // starts with a break has an empty first line.
    std::string_view line = body.substr(0, body.find_first_of("\r\n"));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // For " DELIVRD " first is 1 and the last non-blank is 7, so 7 - 1 + 1 = 7 characters stay.
    line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    return std::string(line);
}

// The state that `body` holds by the terms: at the pointer, or on its first line.
[[nodiscard]] std::optional<std::string> bodyState(std::string_view body,
                                                   const std::optional<std::string>& pointer) {
    std::string state;
    if (pointer) {
        const AnswerJson json(body);
        const auto value = json.at(*pointer);
        if (!value) {
            return std::nullopt;
        }
        using Kind = JsonValue::Kind;
        if (value->kind == Kind::string) {
            state = *value->string;
        } else if (value->kind == Kind::number || value->kind == Kind::boolean) {
            // Numbers and booleans keep their JSON text, so a gate that answers 2 is matched by
            // "2" in the terms' lists.
            state = value->text;
        } else {
            return std::nullopt;
        }
    } else {
        state = firstLine(body);
    }
    // Catches both an empty JSON string and a blank first line, so callers never get an empty
    // state.
    if (state.empty()) {
        return std::nullopt;
    }
    return state;
}

} // namespace

std::string_view reportName(ReportKind kind) noexcept {
    switch (kind) {
    case ReportKind::delivered:
        return "delivered";
    case ReportKind::failed:
        return "failed";
    case ReportKind::pending:
        break;
    }
    return "pending";
}

std::optional<ReportKind> reportKindNamed(std::string_view name) noexcept {
    for (const ReportKind kind : {ReportKind::delivered, ReportKind::failed, ReportKind::pending}) {
        // Compares exactly, letter case included, with the words reportName() writes, so the two
        // cannot drift apart.
        if (reportName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

ReportKind stateKind(std::string_view state, const ReportTerms& terms) noexcept {
    // The delivered list is asked first, so a state in both lists counts as delivered.
    if (lists(terms.delivered, state)) {
        return ReportKind::delivered;
    }
    return lists(terms.failed, state) ? ReportKind::failed : ReportKind::pending;
}

StatusVerdict judgeStatusAnswer(const AttemptReport& attempt, std::string_view id,
                                const ReportTerms& terms) {
    StatusVerdict verdict;
    const GateAnswer* answer = attempt.answer ? &*attempt.answer : nullptr;
    if (answer == nullptr || !answer->final || !attempt.requestWritten) {
        // Bytes that came without a final HTTP answer get the fixed message; otherwise the
        // attempt's own message tells what failed.
        const bool notHttp = answer != nullptr && !answer->bytes.empty() && !answer->final;
        verdict.message = notHttp ? std::string(kNoStateMessage) : attempt.message;
        return verdict;
    }
    const HttpAnswer& final = *answer->final;
    if (final.status == 429) {
        verdict.next = StatusVerdict::Next::retryAfter;
        verdict.retryAfter = attempt.retryAfter;
        verdict.message = attempt.statusLine;
        return verdict;
    }
    // Has to come before the test for 400 and above: a 503 or 408 reaching that one would end
    // polling over a passing failure.
    if (final.status == 408 || final.status >= 500 || (final.status >= 300 && final.status < 400)) {
        verdict.message = attempt.statusLine;
        return verdict;
    }
    if (final.status >= 400) {
        verdict.next = StatusVerdict::Next::stop;
        verdict.message = "the gate does not know id " + escapedBytes(id, HighBytes::escaped);
        return verdict;
    }
    // A cut body is not read at all, since its first line could be just the start of a longer
    // state.
    const auto state = answer->cut() ? std::nullopt : bodyState(final.body, terms.statePointer);
    if (!state) {
        verdict.message = kNoStateMessage;
        return verdict;
    }
    verdict.next = StatusVerdict::Next::report;
    verdict.state = *state;
    verdict.kind = stateKind(*state, terms);
    return verdict;
}

std::optional<std::string> callbackState(const Callback& callback, const ReportTerms& terms) {
    if (terms.field.empty()) {
        return bodyState(callback.body, std::nullopt);
    }
    if (terms.field.starts_with('/')) {
        return bodyState(callback.body, terms.field);
    }
    const auto field = std::ranges::find(callback.fields, terms.field,
                                         &std::pair<std::string, std::string>::first);
    // Only the first field of the name counts: if it is empty, a later one with a value is not
    // tried.
    if (field == callback.fields.end() || field->second.empty()) {
        return std::nullopt;
    }
    return field->second;
}

} // namespace telvoro
