#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The rules of the schema (CatalogueSchema.h) that a value of a gate keeps or breaks by
// itself, and the words in which `telvoro-cli check` says that it breaks one, Windows-1251
// as the catalogue's texts are; each returns nullopt for a value that keeps its rule. The
// other rules are judged by the code that decides them (composition, the answer's rules,
// TLS), which sits above the catalogue: cli/GateValueRules applies them all.
namespace telvoro {

// ValueRule::noControl: a byte from 00 to 1F, or 7F; the bytes of Windows-1251's letters
// from 80 on are none.
[[nodiscard]] std::optional<std::string> controlByteIn(std::string_view value);

// ValueRule::noFormSeparator: the first "&" or "=".
[[nodiscard]] std::optional<std::string> formSeparatorIn(std::string_view value);

// ValueRule::capitals: a small ASCII letter.
[[nodiscard]] std::optional<std::string> smallLetterIn(std::string_view value);

// ValueRule::price: a value that is not empty and no price as parsePrice() reads one.
[[nodiscard]] std::optional<std::string> notAPrice(std::string_view value);

// A port of 0.
[[nodiscard]] std::optional<std::string> portZero(std::uint16_t port);

// `text` between double quotation marks, as check quotes a value.
[[nodiscard]] std::string inQuotes(std::string_view text);

} // namespace telvoro
