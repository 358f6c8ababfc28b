#pragma once

#include "catalogue/CatalogueRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace telvoro {

// What a gate asks of the delivery of its request beyond its host and port, and what judging
// its answer needs, taken from its record with its paths resolved: the socket layer gets
// plain values and absolute paths and knows nothing of catalogues.
struct DeliveryTerms {
    std::string gateName;    // Windows-1251, as the gate is named; the outcome's messages name it
    bool tls = false;        // the connection is TLS, the chain and the host name verified
    std::string caFile;      // the absolute path (UTF-8) of PEM authorities trusted besides
                             // the system's; empty: none
    int timeoutSeconds = 30; // bounds each phase: connecting, each wait to write, the answer
    std::string replyString; // Windows-1251 bytes that a delivered answer holds; empty: none
    std::string encodedReplyString; // the same in the gate's encoding (UTF-8, KOI8-R, ...),
                                    // which the answer may hold instead; empty: none other
    std::uint64_t tag = 0;          // the caller's, handed back in the attempt's report unchanged
};

// The terms of `gate`, whose catalogues were read from `catalogueDirectory` (ending in its
// separator; empty: the working directory). caFile is the gate's `cafile` as
// catalogueValuePath finds it, made absolute against the working directory when the
// catalogue directory is relative; encodedReplyString is the `replystring` as the gate's
// `encoding` writes text, empty when that is Windows-1251 or an encoding that composition
// refuses. Raises std::filesystem::filesystem_error only when a relative path must be made
// absolute and the working directory cannot be found.
[[nodiscard]] DeliveryTerms deliveryTerms(const Gateway& gate, std::string_view catalogueDirectory);

} // namespace telvoro
