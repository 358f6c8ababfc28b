#include "dispatch/Windows1251Codec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>
#include <string>

namespace telvoro {
namespace {

// One iconv conversion descriptor, opened per call: conversions are rare (a keystroke, a
// send) and a descriptor keeps shift state that must not leak from one text to the next.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("No converter from ") + from + " to " + to);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv() { iconv_close(m_cd); }

    // Converts `in`; where iconv stops at an input it cannot take, `replacement` goes out
    // and `skip(rest)` input bytes are passed over.
    template <typename Skip>
    std::string convert(std::string_view in, std::string_view replacement, Skip skip) {
        std::string out;
        out.reserve(in.size() * 2);
        char buffer[256];
        auto* input = const_cast<char*>(in.data());
        std::size_t inputLeft = in.size();
        while (inputLeft > 0) {
            char* output = buffer;
            std::size_t outputLeft = sizeof buffer;
            const std::size_t result = iconv(m_cd, &input, &inputLeft, &output, &outputLeft);
            out.append(buffer, output);
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            // EILSEQ: no counterpart or malformed; EINVAL: incomplete at the end
            out.append(replacement);
            const std::size_t skipped =
                std::min(skip(std::string_view(input, inputLeft)), inputLeft);
            input += skipped;
            inputLeft -= skipped;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

// The length of the UTF-8 sequence at the start of `rest`, at least 1: a character that has
// no Windows-1251 byte is skipped whole, a malformed byte alone.
std::size_t utf8SequenceLength(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest.front());
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > rest.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) {
            return 1;
        }
    }
    return length;
}

} // namespace

std::string toWindows1251(std::string_view utf8) {
    return Iconv("CP1251", "UTF-8").convert(utf8, "?", utf8SequenceLength);
}

std::string fromWindows1251(std::string_view windows1251) {
    return Iconv("UTF-8", "CP1251").convert(windows1251, "\xEF\xBF\xBD", [](std::string_view) {
        return std::size_t{1};
    });
}

} // namespace telvoro
