#pragma once

#include "fromcurl/ExampleRequest.h"

#include <optional>
#include <string>
#include <vector>

namespace telvoro::fromcurl {

// The example's values of the number and the text, when the user names them.
struct ExampleValues {
    std::optional<std::string> number; // --number
    std::optional<std::string> text;   // --text
};

// A key of the gate and its value, UTF-8.
struct GateKey {
    std::string key;
    std::string value;

    friend bool operator==(const GateKey&, const GateKey&) = default;
};

// A gate made from an example, but for where its secret is kept.
struct GateDraft {
    std::vector<GateKey> keys;
    std::optional<std::string> secret; // the example's secret, as the gate is to send it
    std::string secretFrom;            // where it stood, as the notes name it
    std::vector<std::string> notes;    // what the draft took from where, and left out
};

// Whether a field of `name` (any ASCII letter case) holds the number: to, phone, number,
// msisdn, recipient, recipients, destination, dst.
[[nodiscard]] bool isNumberName(std::string_view name);
// The text: text, body, message, msg, content.
[[nodiscard]] bool isTextName(std::string_view name);
// A credential: a name holding key, token, secret, pass, psw or auth, or api_id.
[[nodiscard]] bool isCredentialName(std::string_view name);
// Of two credentials, the secret rather than the user: a name holding secret, pass or psw.
[[nodiscard]] bool isSecretName(std::string_view name);

// The gate that sends `request` with {number} and {text} where the example has them, and its
// credentials out of the catalogue:
// - the number is the field (of the query or the body) that `values.number` is the value of,
//   or without it the one named as isNumberName(); the text likewise; each must be exactly
//   one field;
// - Basic credentials become user= and "Authorization: Basic {basic}"; without them, the
//   token of an Authorization line, a header named as isCredentialName() and such a field
//   become {secret}, and of two, the one named as isSecretName() {secret} and the other
//   {user}, its value user=;
// - hostheader=1, encoding=UTF8, referer=none unless the example sends one, contenttype= as
//   curl sends it (not for GET, which sends none), bodyformat=json for --json or a JSON
//   type, xml for an XML type, else form; tls, port, cafile and timeout as the request has
//   them.
// Raises ExampleError for a number or text that no field or two fields hold (naming both), a
// credential more than a user and a secret, an empty secret, a byte from 0x80 up where the
// gate sends its own text (which it sends in Windows-1251), more than 10 header lines, a
// line that is no header line, a Referer of "none", and a body that holds the number without
// being a form, JSON or XML.
[[nodiscard]] GateDraft draftGate(const ExampleRequest& request, const ExampleValues& values);

} // namespace telvoro::fromcurl
