/*
 * Reads a gate's report keys into ReportTerms, going from the record's Windows-1251 to UTF-8.
 * reportTerms() first puts both checkable keys through reportKeyError() and raises its message, so
 * terms are built only from keys that passed.
 */
#include "report/ReportTerms.h"

#include "answer/AnswerKeys.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <stdexcept>

namespace telvoro {
namespace {

[[nodiscard]] std::string keyPrefix(const Gateway& gate, std::string_view key,
                                    std::string_view value) {
    return "Gate " + fromWindows1251(gate.name.view()) + ": " + std::string(key) + "=" +
           fromWindows1251(value);
}

[[nodiscard]] std::optional<std::string> pointerError(const Gateway& gate, std::string_view key,
                                                      std::string_view value) {
    const auto error = jsonPointerError(fromWindows1251(value));
    if (!error) {
        return std::nullopt;
    }
    return keyPrefix(gate, key, value) + " is no JSON pointer: it " + *error;
}

} // namespace

// Cuts the list at each comma and trims each piece: "DELIVRD, ,READ," gives DELIVRD and READ. The
// input's encoding is kept.
std::vector<std::string> stateList(std::string_view list) {
    std::vector<std::string> states;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view state = list.substr(0, comma);
        const std::size_t first = state.find_first_not_of(" \t");
        state = first == std::string_view::npos
                    ? std::string_view()
                    : state.substr(first, state.find_last_not_of(" \t") - first + 1);
        if (!state.empty()) {
            states.emplace_back(state);
        }
        // After the last piece the list becomes empty, which ends the loop; a trailing comma
        // leaves an empty rest and ends it too.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return states;
}

std::optional<std::string> reportKeyError(const Gateway& gate, std::string_view key) {
    if (key == "statusjson" && !gate.statusjson.empty()) {
        return pointerError(gate, key, gate.statusjson.view());
    }
    if (key == "reportfield" && !gate.reportfield.empty()) {
        const std::string_view field = gate.reportfield.view();
        // The leading slash decides how the value is read, by the same test as in callbackState(),
        // so what is checked here as a pointer is used there as one.
        if (field.starts_with('/')) {
            return pointerError(gate, key, field);
        }
        if (field.find_first_of("&=") != std::string_view::npos) {
            return keyPrefix(gate, key, field) + " holds & or =, which no form field's name does";
        }
    }
    return std::nullopt;
}

ReportTerms reportTerms(const Gateway& gate) {
    for (const std::string_view key : {"statusjson", "reportfield"}) {
        if (auto error = reportKeyError(gate, key)) {
            throw std::runtime_error(std::move(*error));
        }
    }
    // Splitting before converting is sound because commas, spaces and tabs are the same single
    // bytes in Windows-1251 as in ASCII.
    const auto utf8List = [](std::string_view list) {
        std::vector<std::string> states = stateList(list);
        for (std::string& state : states) {
            state = fromWindows1251(state);
        }
        return states;
    };
    ReportTerms terms;
    // An empty key must leave the pointer unset: an engaged empty string would send bodyState()
    // into the JSON branch, where an empty pointer names the whole document, instead of to the
    // first line.
    if (!gate.statusjson.empty()) {
        terms.statePointer = fromWindows1251(gate.statusjson.view());
    }
    terms.delivered = utf8List(gate.statusdelivered.view());
    terms.failed = utf8List(gate.statusfailed.view());
    terms.field = fromWindows1251(gate.reportfield.view());
    // Zero or a negative value becomes 1 s, which is shorter than the first poll offset of 2 s, so
    // nextPollOffset() then gives no poll.
    terms.seekFor = std::chrono::seconds(std::max(gate.statusfor, 1));
    return terms;
}

bool pollsForReports(const Gateway& gate) noexcept {
    return !gate.statuspath.empty() && !gate.messageid.empty();
}

} // namespace telvoro
