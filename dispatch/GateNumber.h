#pragma once

#include "catalogue/CatalogueRecords.h"

#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// The number that a request through `gate` carries, in {number} wherever a template holds it
// and in the form's `numberfield`: `typed` (Windows-1251, as typed) byte for byte under
// numberformat=asis with numbercheck off, as every gate sent it before numbers were read;
// otherwise the number read in the gate's `region` (readNumber) and written in its
// `numberformat` (formatNumber), asis keeping what was typed. Raises std::runtime_error,
// N being `typed` in UTF-8 and R the region in capitals:
// - "Gate X: numberformat=V is none of asis, e164, international, national" (X, V in UTF-8);
// - "N cannot be read as a number in R" for a number that readNumber() cannot read, or,
//   without a region, "N cannot be read as a number: no region is set, and it does not
//   start with +";
// - with numbercheck on (or neither on nor off, which composition refuses before), "N is
//   not a valid number" for a number that can be read but that isValidNumber() refuses.
[[nodiscard]] std::string gateNumber(const Gateway& gate, std::string_view typed);

// "N cannot be read as a number in R", or without `region` the words of gateNumber().
[[nodiscard]] std::string unreadableNumberMessage(std::string_view typed, std::string_view region);

// The region that a number sent through the gates named `gateName` is read in: `region` when
// it is not empty (--region, which replaces every gate's own), else the `region` of the first
// gate in use of the name; empty when neither names one.
[[nodiscard]] std::string_view numberRegion(const GatewayTable& gateways, std::string_view gateName,
                                            std::string_view region) noexcept;

// The E.164 form of `typed` (Windows-1251) read in `region`; nullopt when it cannot be read.
[[nodiscard]] std::optional<std::string> e164Number(std::string_view typed,
                                                    std::string_view region);

} // namespace telvoro
