/*
 * Turns the texts of a gate's keys into values and back, and tests a status against them.
 * parseStatusList cuts its text at commas and has statusCode accept both ends of each item, so the
 * ranges it returns are in bounds and ordered; statusListText and listsStatus walk ranges without
 * checking them. jsonPointerError leaves the parsing to the JSON library and words its exception.
 */
#include "answer/AnswerKeys.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace telvoro {
namespace {

[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A status code of three digits, 100 to 599.
[[nodiscard]] std::optional<int> statusCode(std::string_view text) noexcept {
    int code = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    // Each test catches what the others let through: "0200" reads as 200 but has four characters,
    // "20x" stops at the x, and "-12" parses whole yet lies below 100.
    if (text.size() != 3 || error != std::errc{} || end != text.data() + text.size() ||
        code < 100 || code > 599) {
        return std::nullopt;
    }
    return code;
}

} // namespace

std::optional<std::vector<StatusRange>> parseStatusList(std::string_view text) {
    std::vector<StatusRange> ranges;
    if (trimmed(text).empty()) {
        return std::nullopt;
    }
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma, substr takes all the rest. An empty item, as after the comma of "200,",
        // fails in statusCode and with it the whole list.
        const std::string_view item = trimmed(text.substr(0, comma));
        const std::size_t dash = item.find('-');
        const auto first = statusCode(trimmed(item.substr(0, dash)));
        // A lone code is both ends of its range. Only the first dash splits, so "200-202-204"
        // leaves "202-204" as the last code, which is refused.
        const auto last =
            dash == std::string_view::npos ? first : statusCode(trimmed(item.substr(dash + 1)));
        if (!first || !last || *last < *first) {
            return std::nullopt;
        }
        ranges.push_back({*first, *last});
        if (comma == std::string_view::npos) {
            return ranges;
        }
        text.remove_prefix(comma + 1);
    }
}

std::string statusListText(std::span<const StatusRange> ranges) {
    std::string text;
    for (const StatusRange& range : ranges) {
        if (!text.empty()) {
            text.append(1, ',');
        }
        text.append(std::to_string(range.first));
        if (range.last != range.first) {
            text.append(1, '-').append(std::to_string(range.last));
        }
    }
    return text;
}

bool listsStatus(std::span<const StatusRange> ranges, int status) noexcept {
    // No ranges list no status; statusSays therefore applies its 2xx default before it would call
    // this.
    return std::ranges::any_of(ranges, [status](const StatusRange& range) {
        return status >= range.first && status <= range.last;
    });
}

std::optional<std::string> jsonPointerError(const std::string& pointer) {
    try {
        const nlohmann::json::json_pointer parsed(pointer);
        return std::nullopt;
    } catch (const nlohmann::json::parse_error& error) {
        // 107: no leading "/"; 108: a "~" escape other than ~0 and ~1
        return error.id == 107 ? "must be empty or begin with /"
                               : "holds a ~ followed by neither 0 nor 1";
    }
}

std::optional<ReplyJson> splitReplyJson(std::string_view text) noexcept {
    // The value may hold further "=" signs, the pointer none: "/a=b=c" gives "/a" and "b=c". Both
    // are views into the caller's text, which must outlive them.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return ReplyJson{text.substr(0, equals), text.substr(equals + 1)};
}

} // namespace telvoro
