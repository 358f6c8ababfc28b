#pragma once

#include "catalogue/CatalogueRecords.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/ClientSocket.h"
#include "dispatch/Delivery.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/GateTemplate.h"
#include "dispatch/MessageValues.h"
#include "dispatch/ReportLinks.h"

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// The request for one gate, HTTP/1.0 with CR LF line ends, as the gate's keys shape it
// (telvoro-catalogues(5)); a gate without the newer keys gets exactly the request of old, and
// a `referer` of kNoReferer sends no Referer line. The number goes out as gateNumber() writes
// it for the gate (as typed unless its numberformat or numbercheck says otherwise).
// The text goes out in the gate's `encoding`, up to its first zero byte, and `coder` is left
// with that Target; a secret is asked of `secrets` only when a template in use needs one.
// Raises std::runtime_error with the words the user sees: "Gate X: ..." (X in UTF-8) where
// the fault is the gate's, a switch or a body before `coder` is touched; "Found error in
// codepage settings" for an encoding that it does not know; what gateNumber() raises for the
// number; what `secrets` raises.
struct GateRequest {
    std::string bytes;
    std::vector<ByteRange> secretBytes; // what came from {secret} and {basic}, in order
    // Every form in which the secret may have gone out (as it is, as each escaping writes it,
    // in {basic}'s base64), for the report of the attempt to mask in the gate's words; empty
    // for a gate that needs no secret.
    std::vector<std::string> secretForms;
    // The path of the request target as it went out, the query ("?" and after) left out.
    std::string path;
    // The SHA-256 of the token of its {reporturl}; empty when it has none.
    std::string reportTokenHash;
};

// A gate whose path, body or a header line in use holds {reporturl} asks `links` for one
// link (ReportLinks::next()), raising what it raises, and {reporturl} stands for its url
// followed by the gate's reportsuffix, expanded ({number} as it is), the whole escaped as
// its place asks; without `links` it stands for nothing.
[[nodiscard]] GateRequest composeGateRequest(const Gateway& gate, const MessageValues& values,
                                             TCyrCoder& coder, const FormEncoder& encoder,
                                             SecretSource& secrets, ReportLinks* links = nullptr);

// Whether a send through `gate` tells it where to call back with its reports: {reporturl} in
// its path, body or a header line in use.
[[nodiscard]] bool callsBack(const Gateway& gate) noexcept;

// composeGateRequest()'s bytes for a send without secrets: a gate that needs one raises
// "Gate X: this send has no secrets to give".
[[nodiscard]] std::string composeRequest(const Gateway& gate, const MessageValues& values,
                                         TCyrCoder& coder, const FormEncoder& encoder);

// The converter as every send starts from it: Source and Target CP1251, AutoConvert off, so
// that a gate that names no code page of its own meets Source == Target.
[[nodiscard]] TCyrCoder sendConverter();

// What composition gives for a name: a delivery for each gate in use whose name equals
// values.gateText byte for byte, in table order, up to the first gate that cannot be
// composed, and what stopped it.
struct Composition {
    std::vector<Delivery> deliveries;
    // Null when every gate of the name was composed; else what stopped composition: a fault
    // of the name, with no delivery at all, or of a gate, after the deliveries before it.
    std::exception_ptr failure;

    // Raises `failure`, if any.
    void raiseFailure() const;
};

// The deliveries of values.gateText. Checks the name first: noGateMessage() when no gate bears
// it, what requireWithinMaxParts() raises when the text needs more SMS than one of its gates
// takes. Then each gate in turn: composeGateRequest() with the secrets of `secrets`,
// kNoAddressMessage for an empty host, and its deliveryTerms() (the paths read in
// `catalogueDirectory`), which take the request's secretForms, path and reportTokenHash,
// its {reporturl} from `links`. Raises nothing: whatever stops it is the composition's
// failure.
[[nodiscard]] Composition composeDeliveries(const GatewayTable& gateways,
                                            const MessageValues& values, TCyrCoder& coder,
                                            const FormEncoder& encoder,
                                            std::string_view catalogueDirectory,
                                            SecretSource& secrets, ReportLinks* links = nullptr);
// The same without secrets, as composeRequest() composes.
[[nodiscard]] Composition composeDeliveries(const GatewayTable& gateways,
                                            const MessageValues& values, TCyrCoder& coder,
                                            const FormEncoder& encoder,
                                            std::string_view catalogueDirectory);

// The window's send: composeDeliveries(), then for each delivery in order socket.deactivate()
// and socket.start(). Raises the composition's failure once the deliveries before it have
// started, and what start() raises.
void sendmessage(const GatewayTable& gateways, const MessageValues& values, TCyrCoder& coder,
                 const FormEncoder& encoder, ClientSocket& socket,
                 std::string_view catalogueDirectory, SecretSource& secrets,
                 ReportLinks* links = nullptr);

// The status request that asks `gate` for the report of the message it gave the id `id`
// (UTF-8, as its answer held it), sent to `number` (Windows-1251, as sent), as HTTP/1.0: the
// gate's statusmethod and statuspath ({id}, {number} in the gate's numberformat
// (gateNumber()) and {user} form-encoded, {secret}
// too), the Host line as a send's, the gate's header lines expanded as a send's ({text},
// {russian}, {flash} and {reporturl} standing for nothing), "Content-length: 0" for a
// method other than GET and HEAD, then the empty line. Its terms are the gate's
// deliveryTerms() with keepsAnswer, the request's secret forms and path. Raises
// std::runtime_error as composeGateRequest() does (a switch neither on nor off, what
// `secrets` raises, a header line that is none, what gateNumber() raises), kNoAddressMessage
// for an empty host, and what deliveryTerms() raises.
[[nodiscard]] Delivery composeStatusDelivery(const Gateway& gate, std::string_view id,
                                             std::string_view number,
                                             std::string_view catalogueDirectory,
                                             SecretSource& secrets);

// Whether the gate's status request needs its secret: {secret} in its statuspath, or
// {secret} or {basic} in a header line in use.
[[nodiscard]] bool statusNeedsSecret(const Gateway& gate) noexcept;

// The `referer` that sends no Referer line, in any ASCII letter case, as curl sends none; an
// empty `referer` sends the line with an empty value, as it always did.
inline constexpr std::string_view kNoReferer = "none";

// Whether `gate`'s `referer` is kNoReferer.
[[nodiscard]] bool sendsNoReferer(const Gateway& gate) noexcept;

// The error of a send through a gate without a host.
inline constexpr std::string_view kNoAddressMessage = "No address specified";

// "Gate NAME: KEY=VALUE is neither 0 nor 1", NAME and VALUE in UTF-8: the error of a send
// through a gate whose switch `key` holds `value`, which is neither on nor off.
[[nodiscard]] std::string invalidSwitchMessage(const Gateway& gate, std::string_view key,
                                               const Switch& value);

// The text of the error for a gate text that names no gate.
[[nodiscard]] std::string noGateMessage(std::string_view gateText);

} // namespace telvoro
