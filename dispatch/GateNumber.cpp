/*
 * Turns a typed number into the one that a gate's request carries, and words the errors when that
 * fails. gateNumber settles the format first, then reads, checks and writes the number. Typed text
 * and regions are Windows-1251 and become UTF-8 before they reach readNumber or a message.
 */
#include "dispatch/GateNumber.h"

#include "cyrcoder/Windows1251.h"
#include "dispatch/MessageLength.h"
#include "numbers/PhoneNumber.h"

#include <stdexcept>

namespace telvoro {

std::string unreadableNumberMessage(std::string_view typed, std::string_view region) {
    const std::string number = fromWindows1251(typed);
    if (region.empty()) {
        return number +
               " cannot be read as a number: no region is set, and it does not start with +";
    }
    return number + " cannot be read as a number in " + regionCode(fromWindows1251(region));
}

std::string gateNumber(const Gateway& gate, std::string_view typed) {
    const auto format = numberFormatNamed(gate.numberformat.view());
    if (!format) {
        throw std::runtime_error("Gate " + fromWindows1251(gate.name.view()) +
                                 ": numberformat=" + fromWindows1251(gate.numberformat.view()) +
                                 " is none of asis, e164, international, national");
    }
    // A numbercheck that is neither on nor off counts as on, so a mistyped value does not switch
    // the check off.
    const bool check = gate.numbercheck.on() || gate.numbercheck.invalid();
    // Returns before readNumber, so text that cannot be read as a number still goes out here.
    if (*format == NumberFormat::asis && !check) {
        return std::string(typed);
    }
    const auto number = readNumber(fromWindows1251(typed), fromWindows1251(gate.region.view()));
    if (!number) {
        throw std::runtime_error(unreadableNumberMessage(typed, gate.region.view()));
    }
    if (check && !isValidNumber(*number)) {
        throw std::runtime_error(fromWindows1251(typed) + " is not a valid number");
    }
    // Under asis the number was read for the check alone, and the typed bytes go out unchanged.
    return *format == NumberFormat::asis ? std::string(typed) : formatNumber(*number, *format);
}

std::string_view numberRegion(const GatewayTable& gateways, std::string_view gateName,
                              std::string_view region) noexcept {
    if (!region.empty()) {
        return region;
    }
    // The result is a view, so the table and `region` must outlive its use.
    const Gateway* gate = firstGateNamed(gateways, gateName);
    return gate != nullptr ? gate->region.view() : std::string_view();
}

std::optional<std::string> e164Number(std::string_view typed, std::string_view region) {
    const auto number = readNumber(fromWindows1251(typed), fromWindows1251(region));
    if (!number) {
        return std::nullopt;
    }
    return formatNumber(*number, NumberFormat::e164);
}

} // namespace telvoro
