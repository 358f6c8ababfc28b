#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// The HTTP statuses from `first` to `last`, both included.
struct StatusRange {
    int first = 0;
    int last = 0;

    friend bool operator==(const StatusRange&, const StatusRange&) = default;
};

// A gate's `okstatus`: codes and ranges separated by ",", each "NNN" or "NNN-NNN" with
// 100 <= first <= last <= 599, blanks around each allowed ("200-202, 204"). nullopt for an
// empty text and for anything else.
[[nodiscard]] std::optional<std::vector<StatusRange>> parseStatusList(std::string_view text);

// `ranges` as a gate's okstatus writes them, without blanks: "200-202,204".
[[nodiscard]] std::string statusListText(std::span<const StatusRange> ranges);

// Whether `status` is in one of `ranges`.
[[nodiscard]] bool listsStatus(std::span<const StatusRange> ranges, int status) noexcept;

// Why `pointer` is no JSON pointer (RFC 6901), as the JSON library that resolves pointers
// parses it: "must be empty or begin with /", "holds a ~ followed by neither 0 nor 1";
// nullopt when it is one. The empty pointer is the whole document.
[[nodiscard]] std::optional<std::string> jsonPointerError(const std::string& pointer);

// A gate's `replyjson`, POINTER=VALUE: the pointer before the first "=", the value after it.
struct ReplyJson {
    std::string_view pointer;
    std::string_view value;
};

// nullopt for a text without "=".
[[nodiscard]] std::optional<ReplyJson> splitReplyJson(std::string_view text) noexcept;

} // namespace telvoro
