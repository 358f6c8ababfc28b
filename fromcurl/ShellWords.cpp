#include "fromcurl/ShellWords.h"

#include <cstdint>
#include <optional>

namespace telvoro::fromcurl {
namespace {

using namespace std::string_literals;

[[nodiscard]] constexpr bool startsName(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
[[nodiscard]] constexpr bool inName(char c) noexcept {
    return startsName(c) || (c >= '0' && c <= '9');
}
[[nodiscard]] constexpr bool isOctal(char c) noexcept {
    return c >= '0' && c <= '7';
}
[[nodiscard]] std::optional<unsigned> hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

void appendUtf8(char32_t c, std::string& out) {
    const auto byte = [&](std::uint32_t value) { out.push_back(static_cast<char>(value)); };
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80) {
        byte(code);
    } else if (code < 0x800) {
        byte(0xC0 | (code >> 6));
        byte(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        byte(0xE0 | (code >> 12));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    } else {
        byte(0xF0 | (code >> 18));
        byte(0x80 | ((code >> 12) & 0x3F));
        byte(0x80 | ((code >> 6) & 0x3F));
        byte(0x80 | (code & 0x3F));
    }
}

// One pass over the paste, a word at a time.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::vector<ShellWord> words() && {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            // a CR before a line end, as a paste from Windows brings one, ends nothing
            if (c == '\r' && next(1) == '\n') {
                ++m_at;
            } else if (c == ' ' || c == '\t') {
                endWord();
                ++m_at;
            } else if (c == '\n') {
                endWord();
                m_ended = !m_words.empty();
                ++m_at;
            } else if (c == '#' && !m_inWord) {
                // a comment, up to the line end
                while (m_at < m_text.size() && m_text[m_at] != '\n') {
                    ++m_at;
                }
            } else if (m_ended) {
                throw ShellWordError(
                    "the example holds a second command: a line ends without a backslash "
                    "before it");
            } else {
                wordByte(c);
            }
        }
        endWord();
        return std::move(m_words);
    }

private:
    // A byte that belongs to the word being read, and those its quoting takes with it.
    void wordByte(char c) {
        if (c == '\\') {
            // a backslash joins two lines, and keeps any other byte as it is
            if (m_at + 1 == m_text.size()) {
                throw ShellWordError("the example ends in a backslash");
            }
            const std::size_t skip = next(1) == '\r' && next(2) == '\n' ? 3 : 2;
            if (next(1) != '\n' && skip == 2) {
                text(std::string(1, next(1)));
            }
            m_at += skip;
        } else if (c == '\'') {
            singleQuoted();
        } else if (c == '"') {
            ++m_at;
            doubleQuoted();
        } else if (c == '$') {
            dollar(false);
        } else if (c == '`') {
            throw ShellWordError("the example holds a command substitution (`...`)");
        } else if (std::string_view("|&;<>()").find(c) != std::string_view::npos) {
            throw ShellWordError("the example holds an unquoted '"s + c +
                                 "', which ends the curl command in a shell");
        } else if (c == '~' && !m_inWord) {
            tilde();
        } else {
            unquoted(c);
            ++m_at;
        }
    }

    // '...': everything up to the next ', as it stands.
    void singleQuoted() {
        const std::size_t end = m_text.find('\'', m_at + 1);
        if (end == std::string_view::npos) {
            throw ShellWordError("the example has an unbalanced ' quote");
        }
        text(std::string(m_text.substr(m_at + 1, end - m_at - 1)));
        m_at = end + 1;
    }

    // "...", after its opening quote.
    void doubleQuoted() {
        started();
        for (;;) {
            if (m_at == m_text.size()) {
                throw ShellWordError("the example has an unbalanced \" quote");
            }
            const char c = m_text[m_at];
            if (c == '"') {
                ++m_at;
                return;
            }
            if (c == '\\' && std::string_view("$`\"\\\n").find(next(1)) != std::string_view::npos &&
                next(1) != '\0') {
                // a backslash before a line end joins the lines; before $ ` " \ keeps that one
                if (next(1) != '\n') {
                    text(std::string(1, next(1)));
                }
                m_at += 2;
            } else if (c == '$') {
                dollar(true);
            } else if (c == '`') {
                throw ShellWordError("the example holds a command substitution (`...`)");
            } else {
                text(std::string(1, c));
                ++m_at;
            }
        }
    }

    // A $ and what follows it; `quoted` inside "...".
    void dollar(bool quoted) {
        const char after = next(1);
        if (startsName(after)) {
            std::size_t end = m_at + 1;
            while (end < m_text.size() && inName(m_text[end])) {
                ++end;
            }
            variable(std::string(m_text.substr(m_at + 1, end - m_at - 1)), quoted);
            m_at = end;
        } else if (after == '{') {
            const std::size_t end = m_text.find('}', m_at + 2);
            const std::string_view name = end == std::string_view::npos
                                              ? m_text.substr(m_at)
                                              : m_text.substr(m_at + 2, end - m_at - 2);
            const bool plain =
                end != std::string_view::npos && !name.empty() && startsName(name.front()) &&
                name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"
                                       "qrstuvwxyz0123456789_") == std::string_view::npos;
            if (!plain) {
                throw ShellWordError("the example holds ${...} with more than a variable's name "
                                     "in it");
            }
            variable(std::string(name), quoted);
            m_at = end + 1;
        } else if (after == '(' || after == '[') {
            throw ShellWordError("the example holds a command substitution or arithmetic ($(...))");
        } else if ((after >= '0' && after <= '9') ||
                   (after != '\0' &&
                    std::string_view("@*#?-$!").find(after) != std::string_view::npos)) {
            throw ShellWordError("the example holds the shell's parameter $"s + after +
                                 ", which has no value here");
        } else if (!quoted && after == '\'') {
            m_at += 2;
            ansiC();
        } else if (!quoted && after == '"') {
            m_at += 2;
            doubleQuoted();
        } else {
            text("$");
            ++m_at;
        }
    }

    // $'...' after its opening quote: bash's ANSI-C escapes undone.
    void ansiC() {
        started();
        std::string out;
        for (;;) {
            if (m_at == m_text.size()) {
                throw ShellWordError("the example has an unbalanced $' quote");
            }
            const char c = m_text[m_at++];
            if (c == '\'') {
                break;
            }
            if (c != '\\' || m_at == m_text.size()) {
                out.push_back(c);
                continue;
            }
            const char e = m_text[m_at++];
            switch (e) {
            case 'a':
                out.push_back('\a');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'e':
            case 'E':
                out.push_back('\x1B');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'v':
                out.push_back('\v');
                break;
            case '\\':
            case '\'':
            case '"':
            case '?':
                out.push_back(e);
                break;
            case 'x':
                out.append(number(16, 2, "\\x"));
                break;
            case 'u':
                out.append(number(16, 4, "\\u", true));
                break;
            case 'U':
                out.append(number(16, 8, "\\U", true));
                break;
            case 'c':
                if (m_at == m_text.size()) {
                    out.append("\\c");
                } else {
                    const char control = m_text[m_at++];
                    out.push_back(static_cast<char>(
                        (control >= 'a' && control <= 'z' ? control - 32 : control) ^ 0x40));
                }
                break;
            default:
                if (isOctal(e)) {
                    --m_at;
                    out.append(number(8, 3, ""));
                } else {
                    out.push_back('\\');
                    out.push_back(e);
                }
            }
        }
        if (out.find('\0') != std::string::npos) {
            throw ShellWordError("the example holds a zero byte");
        }
        text(out);
    }

    // Up to `most` digits in `base` at m_at, as a byte or (`character`) a character in
    // UTF-8; `prefix` as it stands when no digit follows.
    std::string number(unsigned base, int most, std::string_view prefix, bool character = false) {
        std::uint32_t value = 0;
        int digits = 0;
        while (digits < most && m_at < m_text.size()) {
            const auto digit = hexDigit(m_text[m_at]);
            if (!digit || *digit >= base) {
                break;
            }
            value = value * base + *digit;
            ++m_at;
            ++digits;
        }
        if (digits == 0) {
            return std::string(prefix);
        }
        std::string out;
        if (character && value > 0x7F) {
            appendUtf8(static_cast<char32_t>(value > 0x10FFFF ? 0xFFFD : value), out);
        } else {
            out.push_back(static_cast<char>(value & 0xFF));
        }
        return out;
    }

    // ~ at the start of a word: HOME before "/" or the word's end.
    void tilde() {
        const char after = next(1);
        if (after != '/' && after != '\0' && after != ' ' && after != '\t' && after != '\n' &&
            after != '\r') {
            throw ShellWordError("the example holds ~ before a user's name");
        }
        variable("HOME", true);
        ++m_at;
    }

    // A byte outside quotes, watching for brace expansion: {a,b} and {1..3} become words of
    // their own in a shell.
    void unquoted(char c) {
        if (c == '{') {
            m_braceOpen = true;
        } else if (m_braceOpen && (c == ',' || (c == '.' && next(1) == '.'))) {
            m_braceList = true;
        } else if (c == '}') {
            if (m_braceList) {
                throw ShellWordError("the example holds an unquoted brace expansion ({a,b})");
            }
            m_braceOpen = false;
        }
        text(std::string(1, c));
    }

    void started() { m_inWord = true; }

    void text(const std::string& bytes) {
        started();
        auto& pieces = m_word.pieces;
        if (!pieces.empty() && pieces.back().kind == WordPiece::Kind::text) {
            pieces.back().text += bytes;
        } else if (!bytes.empty()) {
            pieces.push_back({WordPiece::Kind::text, bytes, false});
        }
    }

    void variable(std::string name, bool quoted) {
        started();
        m_word.pieces.push_back({WordPiece::Kind::variable, std::move(name), quoted});
    }

    void endWord() {
        if (m_inWord) {
            m_words.push_back(std::move(m_word));
        }
        m_word = {};
        m_inWord = false;
        m_braceOpen = false;
        m_braceList = false;
    }

    // The byte `ahead` bytes after the one at m_at; zero past the end.
    [[nodiscard]] char next(std::size_t ahead) const noexcept {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0';
    }

    std::string_view m_text;
    std::size_t m_at = 0;
    std::vector<ShellWord> m_words;
    ShellWord m_word;
    bool m_inWord = false;
    bool m_ended = false; // a line end has ended the command
    bool m_braceOpen = false;
    bool m_braceList = false;
};

} // namespace

std::vector<ShellWord> readShellWords(std::string_view text) {
    // no argument of a command can hold one
    if (text.find('\0') != std::string_view::npos) {
        throw ShellWordError("the example holds a zero byte");
    }
    return Reader(text).words();
}

} // namespace telvoro::fromcurl
