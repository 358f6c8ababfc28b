// Arbitrary bytes as a message through --latin and --plain. Without either the text stays
// byte for byte; with them the text is UTF-8, holds no Cyrillic letter of Windows-1251
// (latin) and none of the marks that plain replaces, whichever way the two are applied, and
// a second pass changes nothing.
#include "FuzzInput.h"
#include "cyrcoder/Windows1251.h"
#include "letters/LatinLetters.h"
#include "letters/PlainPunctuation.h"
#include "letters/TextOptions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace telvoro;
using fuzzing::require;

bool holdsCyrillicOfWindows1251(std::string_view utf8) {
    const std::u32string characters = utf8Characters(utf8);
    return std::ranges::any_of(characters, [](char32_t c) {
        const bool ofTheTable = (c >= U'\u0401' && c <= U'\u045F' && c != U'\u040D' &&
                                 c != U'\u0450' && c != U'\u045D') ||
                                c == U'\u0490' || c == U'\u0491';
        return ofTheTable;
    });
}

bool holdsTypography(std::string_view utf8) {
    constexpr std::u32string_view kMarks = U"\u201C\u201D\u201E\u00AB\u00BB\u2018\u2019\u2013"
                                           U"\u2014\u2026\u00A0\u00AD\u200B\u200C\u200D\u2060"
                                           U"\uFEFF";
    const std::u32string characters = utf8Characters(utf8);
    return std::ranges::any_of(
        characters, [&](char32_t c) { return kMarks.find(c) != std::u32string_view::npos; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    require(withTextOptions(text, {}) == text, "a text changed without being asked");

    const std::string latin = latinLetters(text);
    require(isWellFormedUtf8(latin), "Latin letters that are no UTF-8");
    require(!holdsCyrillicOfWindows1251(latin), "a Cyrillic letter left by --latin");
    require(latinLetters(latin) == latin, "a second --latin changed the text");

    const std::string plain = plainPunctuation(text);
    require(isWellFormedUtf8(plain), "plain punctuation that is no UTF-8");
    require(!holdsTypography(plain), "a typographic mark left by --plain");
    require(plainPunctuation(plain) == plain, "a second --plain changed the text");

    const std::string both = withTextOptions(text, {.latin = true, .plain = true});
    require(both == latinLetters(plain) && both == plainPunctuation(latin),
            "--latin and --plain depend on their order");
    return 0;
}
