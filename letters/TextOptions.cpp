#include "letters/TextOptions.h"

#include "letters/LatinLetters.h"
#include "letters/PlainPunctuation.h"

namespace telvoro {

std::string withTextOptions(std::string_view utf8, TextOptions options) {
    std::string text(utf8);
    if (options.plain) {
        text = plainPunctuation(text);
    }
    if (options.latin) {
        text = latinLetters(text);
    }
    return text;
}

} // namespace telvoro
