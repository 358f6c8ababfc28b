#pragma once

// What the fuzz targets share: a failed property ends the run, and the input is read as
// length-prefixed fields.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace telvoro::fuzzing {

// Ends the run with `what` on standard error when `holds` is false, so that libFuzzer keeps
// the input that broke the property.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// The fuzzer's bytes read front to back: single bytes, and fields whose length a byte gives;
// past the end, zeros and empty fields.
class Input {
public:
    explicit Input(std::string_view bytes) : m_rest(bytes) {}

    std::uint8_t byte() {
        if (m_rest.empty()) {
            return 0;
        }
        const auto value = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return value;
    }
    std::string_view field() {
        const std::size_t length = std::min<std::size_t>(byte(), m_rest.size());
        const std::string_view value = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return value;
    }
    [[nodiscard]] std::string_view rest() const { return m_rest; }

private:
    std::string_view m_rest;
};

// What a reader of a list makes of `text` fed to it `piece` bytes at a time: one with
// feed(bytes, into) and finish(into), as the lists of numbers are read as they come.
template <typename Reader, typename Item>
std::vector<Item> readInPieces(std::string_view text, std::size_t piece) {
    Reader reader;
    std::vector<Item> items;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        reader.feed(text.substr(at, piece), items);
    }
    reader.finish(items);
    return items;
}

} // namespace telvoro::fuzzing
