#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// NMURL1's work, the form encoding of a text: space becomes "+", "0"-"9", "A"-"Z" and
// "a"-"z" stay as they are, every other byte becomes "%" and its value in two upper-case
// hexadecimal digits. The mapping does not depend on the code page.
class FormEncoder {
public:
    [[nodiscard]] std::string encode(std::string_view bytes) const;
    // Appends the encoding of `bytes` to `out`.
    void appendEncoded(std::string& out, std::string_view bytes) const;
};

} // namespace telvoro
