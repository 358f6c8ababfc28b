/*
 * Tests a gate's value by itself and words what is wrong with it. The five checks share no state
 * and can be called in any order. Three of the texts begin with a verb, so the caller's line has
 * to supply the subject.
 */
#include "catalogue/ValueRules.h"

#include "base/TextBytes.h"
#include "catalogue/Price.h"

#include <algorithm>

namespace telvoro {

std::optional<std::string> controlByteIn(std::string_view value) {
    const auto control = std::ranges::find_if(value, isControlByte);
    if (control == value.end()) {
        return std::nullopt;
    }
    // as it is: the line that holds the finding escapes it
    return "holds the control byte " + std::string(1, *control) +
           ", which breaks the request it goes into";
}

std::optional<std::string> formSeparatorIn(std::string_view value) {
    const auto separator = value.find_first_of("&=");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    // The separator alone is quoted, not the value: "a=b&c" gives "=" from position 1, and the
    // later "&" goes unmentioned.
    return "holds " + inQuotes(value.substr(separator, 1)) +
           ", which the form takes for a separator: the gate never gets a field of this name";
}

std::optional<std::string> smallLetterIn(std::string_view value) {
    // Compared by byte and not by locale, so the Cyrillic small letters of Windows-1251 pass,
    // while "Post" fails at its "o".
    if (std::ranges::none_of(value, [](char c) { return c >= 'a' && c <= 'z'; })) {
        return std::nullopt;
    }
    return inQuotes(value) + " is not in capitals: servers take a method as written, and refuse " +
           "it in small letters";
}

std::optional<std::string> notAPrice(std::string_view value) {
    // An empty value passes: a gate that names no price breaks no rule.
    if (value.empty() || parsePrice(value)) {
        return std::nullopt;
    }
    return inQuotes(value) + " is no price of one SMS part, a decimal of at most 4 places and a " +
           "currency, as \"2.50 RUB\": the plan of a run counts no cost through this gate";
}

std::optional<std::string> portZero(std::uint16_t port) {
    if (port != 0) {
        return std::nullopt;
    }
    return "reads as 0, a port that no server listens on: every send through this gate fails";
}

std::string inQuotes(std::string_view text) {
    // appended rather than "\"" + text, which gcc 12 at -O3 warns of as an overlap
    std::string quoted(1, '"');
    return quoted.append(text).append(1, '"');
}

} // namespace telvoro
