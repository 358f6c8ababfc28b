#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// Where a template of a gate stands; each place knows its own placeholders.
enum class TemplatePlace {
    path,         // {number} {text} {russian} {flash} {user} {secret} {reporturl}
    body,         // the same
    header,       // the same, and {basic}
    statusPath,   // a status request's path: {id} {number} {user} {secret}
    reportSuffix, // what follows {reporturl}'s address: {number}
};

// How a value goes into the place of its placeholder.
enum class Escaping {
    form, // as FormEncoder encodes it
    json, // as the inside of a JSON string (RFC 8259), every byte from 0x20 up as it is but
          // '"' and '\'
    xml,  // & < > " ' as entities; a byte below 0x20 other than tab, CR and LF, which XML 1.0
          // cannot carry at all, raises TemplateError
    none, // as it is
};

// The bytes [begin, end) of a composed text.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// What the placeholders stand for, as bytes; {russian} and {flash} empty unless ticked.
// `secret` and `basic` are read only where a placeholder asks for them.
struct PlaceholderValues {
    std::string_view number;
    std::string_view text;
    std::string_view russian;
    std::string_view flash;
    std::string_view user;
    std::string_view secret;
    std::string_view basic;
    std::string_view id;        // the gate's id for the message, in a status request
    std::string_view reportUrl; // the report listener's address for the attempt
};

// A value that its escaping cannot carry; the text names the placeholder and the byte.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether `name` (the word between the braces) is a placeholder in `place`.
[[nodiscard]] bool isPlaceholder(std::string_view name, TemplatePlace place) noexcept;

// Appends `text` to `out` with each placeholder of `place` replaced by its value: {russian}
// and {flash} as they are, every other value escaped as `escaping` says. Any other brace
// stays as it stands, so a JSON template needs no escaping of its own. Appends to
// `secretBytes` the ranges of `out` that came from {secret} or {basic}. Raises TemplateError
// ("{text} holds the byte 0x07, which XML cannot carry") for a value that xml escaping
// refuses, with `out` then holding a part of the expansion.
void expandTemplate(std::string_view text, TemplatePlace place, Escaping escaping,
                    const PlaceholderValues& values, std::string& out,
                    std::vector<ByteRange>& secretBytes);

// `value` as expandTemplate writes the value of the placeholder {`name`} with `escaping`;
// raises its TemplateError for a value that xml escaping refuses.
[[nodiscard]] std::string escapedValue(std::string_view name, std::string_view value,
                                       Escaping escaping);

// Whether `text` holds the placeholder {name}.
[[nodiscard]] bool usesPlaceholder(std::string_view text, std::string_view name) noexcept;

// Every "{word}" of `text` (a word of ASCII letters, digits and "_") that is no placeholder
// of `place`, braces included, in order.
[[nodiscard]] std::vector<std::string_view> strangePlaceholders(std::string_view text,
                                                                TemplatePlace place);

// Whether `line` is a header line as HTTP takes one: a token name (RFC 9110), ":", and a
// value without a control byte (00 to 1F, 7F; tab included).
[[nodiscard]] bool isHeaderLine(std::string_view line) noexcept;

// `bytes` in base64 (RFC 4648), padded with "=".
[[nodiscard]] std::string base64(std::string_view bytes);

} // namespace telvoro
