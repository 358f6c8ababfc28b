// Arbitrary bytes as a pasted curl command through readShellWords. It may refuse only with
// ShellWordError; what it reads, written back as a shell would read it (each text in single
// quotes, each variable as ${NAME}, in double quotes where it stood in them), must read back
// as the same words; a text never holds a zero byte, nor a variable an empty or odd name.
//
// Input: the paste.
#include "FuzzInput.h"
#include "fromcurl/ShellWords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace telvoro::fromcurl;
using telvoro::fuzzing::require;

// `text` in single quotes, a quote within as '\''.
std::string singleQuoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        out.append(c == '\'' ? "'\\''" : std::string(1, c));
    }
    return out + "'";
}

std::string written(const std::vector<ShellWord>& words) {
    std::string paste;
    for (const ShellWord& word : words) {
        paste.append(paste.empty() ? "" : " ");
        if (word.pieces.empty()) {
            paste.append("''");
        }
        for (const WordPiece& piece : word.pieces) {
            if (piece.kind == WordPiece::Kind::text) {
                paste.append(singleQuoted(piece.text));
            } else {
                paste.append(piece.quoted ? "\"${" + piece.text + "}\"" : "${" + piece.text + "}");
            }
        }
    }
    return paste;
}

bool isName(std::string_view name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view paste(reinterpret_cast<const char*>(data), size);
    std::vector<ShellWord> words;
    try {
        words = readShellWords(paste);
    } catch (const ShellWordError&) {
        return 0;
    }
    for (const ShellWord& word : words) {
        for (const WordPiece& piece : word.pieces) {
            if (piece.kind == WordPiece::Kind::text) {
                require(!piece.text.empty(), "an empty text piece");
                require(piece.text.find('\0') == std::string::npos, "a zero byte in a word");
            } else {
                require(isName(piece.text), "a variable without a name of the shell's");
            }
        }
    }
    const std::string again = written(words);
    std::vector<ShellWord> reread;
    try {
        reread = readShellWords(again);
    } catch (const ShellWordError&) {
        require(false, "the words written back do not read");
    }
    require(reread == words, "the words written back read as other words");
    return 0;
}
