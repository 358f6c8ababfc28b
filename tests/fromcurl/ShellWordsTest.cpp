// The words of a pasted command as readShellWords reads them, each accepted paste also as
// bash itself reads it, and the pastes it refuses, word for word.

#include "fromcurl/ShellWords.h"

#include "ExpectThrowMessage.h"
#include "TempDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace telvoro::fromcurl {
namespace {

using Piece = WordPiece;

Piece text(std::string bytes) {
    return {Piece::Kind::text, std::move(bytes), false};
}
Piece variable(std::string name, bool quoted) {
    return {Piece::Kind::variable, std::move(name), quoted};
}
ShellWord word(std::vector<Piece> pieces) {
    return {std::move(pieces)};
}
ShellWord word(std::string bytes) {
    return bytes.empty() ? ShellWord{} : word({text(std::move(bytes))});
}

// The variables the pastes use, as both readers get them.
const std::map<std::string, std::string> kVariables = {
    {"X", "ex"}, {"Y", "why"}, {"HOME", "/home/u"}, {"TOKEN", "t0k"}};

// The arguments that bash gives the command `curl` for `paste`, run in `directory`, where no
// file matches a pattern.
std::vector<std::string> bashArguments(const std::string& paste,
                                       const testing::TempDirectory& directory) {
    const std::string script = "curl() { for a; do printf '%s\\0' \"$a\"; done; }\n" + paste + "\n";
    const auto file = directory.write("paste.sh", script);
    std::string command = "cd '" + directory.path().string() + "' && env -i LC_ALL=C.UTF-8";
    for (const auto& [name, value] : kVariables) {
        command += " " + name + "='" + value + "'";
    }
    command += " bash --norc --noprofile '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
        out.push_back(static_cast<char>(c));
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    std::vector<std::string> arguments;
    for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos;
         start = end + 1) {
        arguments.push_back(out.substr(start, end - start));
    }
    return arguments;
}

// The words after "curl" with the variables' values put in.
std::vector<std::string> expanded(const std::vector<ShellWord>& words) {
    std::vector<std::string> arguments;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string argument;
        for (const Piece& piece : words[i].pieces) {
            argument += piece.kind == Piece::Kind::text ? piece.text : kVariables.at(piece.text);
        }
        arguments.push_back(argument);
    }
    return arguments;
}

TEST(ShellWords, ReadAPasteAsBashDoes) {
    const struct {
        const char* name;
        std::string paste;
        std::vector<ShellWord> words;
        bool asBash = true; // bash reads it so too
    } cases[] = {
        {"blanks part words",
         "curl  -X\tPOST https://h/p",
         {word("curl"), word("-X"), word("POST"), word("https://h/p")}},
        {"single quotes keep everything",
         R"(curl 'a $X " \ b')",
         {word("curl"), word(R"(a $X " \ b)")}},
        {"double quotes: four escapes and variables",
         R"(curl "a\"b\\c\$d\`e $X ${Y}z \q")",
         {word("curl"), word({text("a\"b\\c$d`e "), variable("X", true), text(" "),
                              variable("Y", true), text("z \\q")})}},
        {"ANSI-C quoting",
         R"(curl $'a\'b\n\x41\101\u00e9\t\c[')",
         {word("curl"), word("a'b\nAA\xC3\xA9\t\x1B")}},
        {"$\"...\" reads as \"...\"",
         R"(curl $"x $X")",
         {word("curl"), word({text("x "), variable("X", true)})}},
        {"a backslash before a line end joins the lines",
         "curl -d a \\\n  -d \"b\\\nc\"",
         {word("curl"), word("-d"), word("a"), word("-d"), word("bc")}},
        {"a backslash outside quotes keeps the byte after it",
         R"(curl a\ b\$c \"d)",
         {word("curl"), word("a b$c"), word("\"d")}},
        {"empty quotes are words",
         R"(curl '' "" x'')",
         {word("curl"), word(""), word(""), word("x")}},
        {"variables outside quotes",
         "curl $X-$Y ${TOKEN}",
         {word("curl"), word({variable("X", false), text("-"), variable("Y", false)}),
          word({variable("TOKEN", false)})}},
        {"a $ that starts no name",
         R"(curl $ a$ "$" $/)",
         {word("curl"), word("$"), word("a$"), word("$"), word("$/")}},
        {"~ at a word's start",
         "curl ~/ca.pem a~b ~",
         {word("curl"), word({variable("HOME", true), text("/ca.pem")}), word("a~b"),
          word({variable("HOME", true)})}},
        {"comments and blank lines",
         "# send it\ncurl a # b c\n\n  # after\n",
         {word("curl"), word("a")}},
        // where bash would keep the CR, which a paste from Windows brings
        {"a paste with CR LF line ends",
         "curl a \\\r\n b\r\n",
         {word("curl"), word("a"), word("b")},
         false},
        // bash leaves a pattern that matches no file as it stands
        {"patterns and braces without a list",
         "curl a* {x} {} [1] x{y}z",
         {word("curl"), word("a*"), word("{x}"), word("{}"), word("[1]"), word("x{y}z")}},
    };
    const testing::TempDirectory directory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ShellWord> words = readShellWords(c.paste);
        EXPECT_EQ(words, c.words);
        if (c.asBash) {
            EXPECT_EQ(expanded(words), bashArguments(c.paste, directory));
        }
    }
}

TEST(ShellWords, RefuseWhatTheShellWouldNotRunAsOneCurlCommand) {
    const struct {
        std::string paste;
        const char* error;
    } cases[] = {
        {"curl 'a", "the example has an unbalanced ' quote"},
        {"curl \"a'", "the example has an unbalanced \" quote"},
        {"curl $'a\\'", "the example has an unbalanced $' quote"},
        {"curl a\\", "the example ends in a backslash"},
        {"curl a\ncurl b",
         "the example holds a second command: a line ends without a backslash before it"},
        {"curl a | jq .",
         "the example holds an unquoted '|', which ends the curl command in a shell"},
        {"curl https://h/?a=1&b=2",
         "the example holds an unquoted '&', which ends the curl command in a shell"},
        {"curl a;", "the example holds an unquoted ';', which ends the curl command in a shell"},
        {"curl a > out",
         "the example holds an unquoted '>', which ends the curl command in a shell"},
        {"curl \"`id`\"", "the example holds a command substitution (`...`)"},
        {"curl $(id)", "the example holds a command substitution or arithmetic ($(...))"},
        {"curl ${X:-y}", "the example holds ${...} with more than a variable's name in it"},
        {"curl ${X", "the example holds ${...} with more than a variable's name in it"},
        {"curl $1", "the example holds the shell's parameter $1, which has no value here"},
        {"curl \"$@\"", "the example holds the shell's parameter $@, which has no value here"},
        {"curl -H{a,b}", "the example holds an unquoted brace expansion ({a,b})"},
        {"curl x{1..3}", "the example holds an unquoted brace expansion ({a,b})"},
        {"curl ~root/x", "the example holds ~ before a user's name"},
        {std::string("curl a\0b", 8), "the example holds a zero byte"},
        {"curl $'\\0'", "the example holds a zero byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paste);
        EXPECT_THROW_MSG((void)readShellWords(c.paste), c.error);
    }
}

} // namespace
} // namespace telvoro::fromcurl
