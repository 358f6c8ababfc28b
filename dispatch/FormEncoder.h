#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// NMURL1's work, the form encoding of a text, byte by byte in input order: a space becomes
// "+", "0"-"9", "A"-"Z" and "a"-"z" stay as they are, and every other byte (CR, LF, "+",
// "&", "=", "%", "-", ".", "_", every byte from 80 up) becomes "%" and its value in two
// upper-case hexadecimal digits. The mapping does not depend on the code page, and no byte
// is left out. The encoder keeps no state.
class FormEncoder {
public:
    // The encoded text; empty for an empty input.
    [[nodiscard]] std::string encode(std::string_view bytes) const;
    // The same, appended to `out`, which grows once.
    void appendEncoded(std::string& out, std::string_view bytes) const;
};

} // namespace telvoro
