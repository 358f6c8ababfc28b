#include "batch/Failover.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace telvoro {
namespace {

constexpr int kTooManyRequests = 429;

// Whole digits, nothing else; nullopt for anything else or a number out of range.
template <typename Number>
[[nodiscard]] std::optional<Number> digitsValue(std::string_view text) noexcept {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() stops at the first byte it cannot use, so "12a" gives 12 with `end` short of
    // the text's end. For a signed Number it would also take "-5", hence the look at the first
    // byte.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        text.front() == '-' || text.front() == '+') {
        return std::nullopt;
    }
    return value;
}

// An IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT", as HTTP writes a date: the names in
// English whatever the locale, so not through strptime.
[[nodiscard]] std::optional<std::chrono::sys_seconds> httpDate(std::string_view text) {
    constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Sun, 06 Nov 1994 08:49:37 GMT": fixed widths
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
        return std::nullopt;
    }
    const auto month = std::ranges::find(kMonths, text.substr(8, 3));
    const auto day = digitsValue<unsigned>(text.substr(5, 2));
    const auto year = digitsValue<int>(text.substr(12, 4));
    const auto hour = digitsValue<int>(text.substr(17, 2));
    const auto minute = digitsValue<int>(text.substr(20, 2));
    const auto second = digitsValue<int>(text.substr(23, 2));
    // A second of 60 passes, as in a leap second, and the sum at the end carries it over: 23:59:60
    // becomes 00:00:00 of the next day. The weekday's letters are not compared with the date.
    if (month == kMonths.end() || !day || !year || !hour || !minute || !second || *hour > 23 ||
        *minute > 59 || *second > 60) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{
        std::chrono::year(*year),
        std::chrono::month(static_cast<unsigned>(month - kMonths.begin() + 1)),
        std::chrono::day(*day)};
    // The day has only been read as digits so far; ok() turns down 00 and a day that the month
    // lacks, such as 30 Feb.
    if (!date.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
           std::chrono::seconds(*second);
}

// Adds `name` to `gates` unless it is there already.
void addOnce(std::vector<std::string>& gates, const std::string& name) {
    if (std::ranges::find(gates, name) == gates.end()) {
        gates.push_back(name);
    }
}

} // namespace

bool allowsFailover(const AttemptReport& report) noexcept {
    switch (report.outcome) {
    case Outcome::notDelivered:
        return true;
    case Outcome::rejected:
        return report.httpStatus == 408 || report.httpStatus == kTooManyRequests ||
               (report.httpStatus >= 500 && report.httpStatus <= 599);
    case Outcome::delivered:
    case Outcome::notConfirmed:
        break;
    }
    return false;
}

std::vector<std::string> gatesToTry(const MessageValues& detected,
                                    const std::optional<std::string>& named, bool failover) {
    const std::vector<std::string>& list = detected.gateList;
    std::vector<std::string> gates;
    auto next = list.begin();
    if (named) {
        gates.push_back(*named);
        next = std::ranges::find(list, *named);
        next = next == list.end() ? next : next + 1;
    } else if (!list.empty()) {
        gates.push_back(list.front());
        next = list.begin() + 1;
    }
    if (failover) {
        std::for_each(next, list.end(), [&](const std::string& name) { addOnce(gates, name); });
    }
    return gates;
}

std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value,
                                                      std::chrono::system_clock::time_point now) {
    if (const auto seconds = digitsValue<long long>(value)) {
        return std::chrono::seconds(*seconds);
    }
    // delta-seconds beyond the greatest number held are taken as that number, as RFC 9111
    // (1.2.2) asks: longer than any timeout, not a value of no known form
    if (!value.empty() && std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::chrono::seconds::max();
    }
    const auto date = httpDate(value);
    if (!date) {
        return std::nullopt;
    }
    const auto left = std::chrono::ceil<std::chrono::seconds>(*date - now);
    return std::max(left, std::chrono::seconds(0));
}

std::optional<std::chrono::seconds> retryDelay(const AttemptReport& report, int timeoutSeconds,
                                               std::chrono::system_clock::time_point now) {
    if (report.outcome != Outcome::rejected || report.httpStatus != kTooManyRequests) {
        return std::nullopt;
    }
    const std::chrono::seconds delay =
        retryAfterSeconds(report.retryAfter, now).value_or(std::chrono::seconds(1));
    // A wait equal to the timeout is still taken: with a timeout of 30 s, 30 is waited for and 31
    // is not.
    if (delay > std::chrono::seconds(timeoutSeconds)) {
        return std::nullopt;
    }
    return delay;
}

} // namespace telvoro
