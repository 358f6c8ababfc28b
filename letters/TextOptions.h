#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// What the user asked to be done to a text before it goes out; nothing unless asked.
struct TextOptions {
    bool latin = false; // latinLetters()
    bool plain = false; // plainPunctuation()

    [[nodiscard]] bool any() const noexcept { return latin || plain; }
    friend bool operator==(const TextOptions&, const TextOptions&) = default;
};

// `utf8` as `options` make it: its plain punctuation and its Latin letters as asked, before
// the text is converted into a code page (which would make the characters that it lacks
// "?"). `utf8` itself when nothing is asked.
[[nodiscard]] std::string withTextOptions(std::string_view utf8, TextOptions options);

} // namespace telvoro
