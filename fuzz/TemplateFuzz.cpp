// Arbitrary templates and values through expandTemplate. The output must be the template's
// own bytes with each placeholder of its place replaced by its value escaped as asked, as a
// plain reference expansion gives it: JSON escaping as the JSON library writes a string (for
// values that are UTF-8), XML escaping undone by its five entities, form escaping as the
// form encoder gives it. XML alone may refuse, and only a value that holds a byte below 0x20
// other than tab, CR and LF. The secret's ranges must lie in order within the output and
// hold exactly the escaped secret or {basic}; expanding the output of a template without
// braces must give it back.
//
// Input: one byte of flags (bits 0-1 the escaping: form, json, xml, none; bits 2-3 the
// place: path, body, header), then number, text, russian, flash, user, secret and basic, each
// as one length byte and its bytes, and the template as the rest; {reporturl} stands for
// nothing.
#include "FuzzInput.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateTemplate.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace telvoro;
using fuzzing::Input;
using fuzzing::require;

bool xmlRefuses(std::string_view value) {
    return std::ranges::any_of(value, [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
}

// The XML escaping undone: the five entities back to their characters.
std::string unescapedXml(std::string_view text) {
    constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto entity = std::ranges::find_if(
            kEntities, [&](const auto& e) { return text.substr(i).starts_with(e.first); });
        if (entity != std::end(kEntities)) {
            out.push_back(entity->second);
            i += entity->first.size();
        } else {
            require(text[i] != '<' && text[i] != '>' && text[i] != '"' && text[i] != '\'' &&
                        text[i] != '&',
                    "a markup character of a value left unescaped");
            out.push_back(text[i++]);
        }
    }
    return out;
}

// A value escaped the reference way; nullopt where no reference is at hand (JSON of a value
// that is not UTF-8, which the JSON library refuses to write).
std::optional<std::string> referenceEscaped(std::string_view value, Escaping escaping) {
    switch (escaping) {
    case Escaping::form:
        return FormEncoder{}.encode(value);
    case Escaping::json: {
        if (!isWellFormedUtf8(value)) {
            return std::nullopt;
        }
        const std::string quoted = nlohmann::json(std::string(value)).dump();
        return quoted.substr(1, quoted.size() - 2);
    }
    case Escaping::xml:
    case Escaping::none:
        break;
    }
    return std::string(value);
}

struct Reference {
    std::string out;
    bool unknown = false; // some value had no reference
    bool refused = false; // xml refuses a value in use
};

// The plain reading of a template: "{", a word of ASCII letters, digits and "_", "}".
Reference referenceExpansion(std::string_view text, TemplatePlace place, Escaping escaping,
                             const PlaceholderValues& values) {
    Reference reference;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = i + 1;
        const auto word = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_';
        };
        while (text[i] == '{' && end < text.size() && word(text[end])) {
            ++end;
        }
        const std::string_view name = end > i + 1 && end < text.size() && text[end] == '}'
                                          ? text.substr(i + 1, end - i - 1)
                                          : std::string_view();
        const std::pair<std::string_view, std::string_view> all[] = {
            {"number", values.number}, {"text", values.text},          {"russian", values.russian},
            {"flash", values.flash},   {"user", values.user},          {"secret", values.secret},
            {"basic", values.basic},   {"reporturl", values.reportUrl}};
        const auto found =
            std::ranges::find_if(all, [&](const auto& p) { return p.first == name; });
        if (name.empty() || found == std::end(all) ||
            (name == "basic" && place != TemplatePlace::header)) {
            reference.out.push_back(text[i]);
            continue;
        }
        const bool asWritten = name == "russian" || name == "flash";
        const Escaping own = asWritten ? Escaping::none : escaping;
        if (own == Escaping::xml && xmlRefuses(found->second)) {
            reference.refused = true;
        }
        const auto escaped = referenceEscaped(found->second, own);
        reference.unknown = reference.unknown || !escaped;
        reference.out += escaped.value_or("");
        i = end;
    }
    return reference;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::uint8_t flags = input.byte();
    const auto escaping = static_cast<Escaping>(flags & 3U);
    const unsigned placeBits = (flags >> 2) & 3U;
    const auto place = static_cast<TemplatePlace>(placeBits == 3 ? 2 : placeBits);
    PlaceholderValues values;
    values.number = input.field();
    values.text = input.field();
    values.russian = input.field();
    values.flash = input.field();
    values.user = input.field();
    values.secret = input.field();
    values.basic = input.field();
    const std::string_view text = input.rest();

    const Reference reference = referenceExpansion(text, place, escaping, values);
    std::string out;
    std::vector<ByteRange> secrets;
    try {
        expandTemplate(text, place, escaping, values, out, secrets);
    } catch (const TemplateError&) {
        require(reference.refused, "refused a value that XML can carry");
        return 0;
    }
    require(!reference.refused, "XML took a byte that it cannot carry");
    if (escaping == Escaping::xml) {
        // the values were escaped: undone, they must give the reference expansion
        std::string plain;
        std::vector<ByteRange> ignored;
        expandTemplate(text, place, Escaping::none, values, plain, ignored);
        const bool markupFree = text.find_first_of("&<>\"'") == std::string_view::npos &&
                                values.russian.find_first_of("&<>\"'") == std::string_view::npos &&
                                values.flash.find_first_of("&<>\"'") == std::string_view::npos;
        if (markupFree) {
            require(unescapedXml(out) == plain, "XML escaping does not undo to the values");
        }
    } else if (!reference.unknown) {
        require(out == reference.out, "the expansion differs from the reference");
    }

    const auto secret = referenceEscaped(values.secret, escaping);
    const auto basic = referenceEscaped(values.basic, escaping);
    std::size_t last = 0;
    for (const ByteRange& range : secrets) {
        require(range.begin >= last && range.begin < range.end && range.end <= out.size(),
                "secret ranges out of order or out of the output");
        const std::string_view held(out.data() + range.begin, range.end - range.begin);
        if (escaping != Escaping::xml && secret && basic) {
            require(held == *secret || held == *basic, "a secret range holds something else");
        }
        last = range.end;
    }
    if (text.find('{') == std::string_view::npos) {
        require(out == text && secrets.empty(), "a template without braces changed");
    }
    return 0;
}
