#include "letters/PlainPunctuation.h"

#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <utility>

namespace telvoro {
namespace {

using Plain = std::pair<char32_t, std::u32string_view>;

constexpr std::array<Plain, 17> kPlain{{
    {U'\u201C', U"\""}, // “
    {U'\u201D', U"\""}, // ”
    {U'\u201E', U"\""}, // „
    {U'\u00AB', U"\""}, // «
    {U'\u00BB', U"\""}, // »
    {U'\u2018', U"'"},  // ‘
    {U'\u2019', U"'"},  // ’
    {U'\u2013', U"-"},  // en dash
    {U'\u2014', U"-"},  // em dash
    {U'\u2026', U"..."},
    {U'\u00A0', U" "}, // no-break space
    {U'\u00AD', U""},  // soft hyphen
    {U'\u200B', U""},  // zero width space
    {U'\u200C', U""},  // zero width non-joiner
    {U'\u200D', U""},  // zero width joiner
    {U'\u2060', U""},  // word joiner
    {U'\uFEFF', U""},  // zero width no-break space
}};

} // namespace

bool isInvisibleMark(char32_t c) noexcept {
    const auto* plain = std::ranges::find(kPlain, c, &Plain::first);
    return plain != kPlain.end() && plain->second.empty();
}

std::string plainPunctuation(std::string_view utf8) {
    std::u32string out;
    for (const char32_t character : utf8Characters(utf8)) {
        const auto* plain = std::ranges::find(kPlain, character, &Plain::first);
        if (plain == kPlain.end()) {
            out.push_back(character);
        } else {
            out.append(plain->second);
        }
    }
    return utf8Text(out);
}

} // namespace telvoro
