#pragma once

#include "fromcurl/ExampleError.h"

#include <string>
#include <string_view>
#include <vector>

namespace telvoro::fromcurl {

// A piece of a word as the shell reads it: bytes as they stand once quoting is undone, or a
// variable that the shell would expand there.
struct WordPiece {
    enum class Kind { text, variable };
    Kind kind = Kind::text;
    std::string text;    // the bytes, or the variable's name
    bool quoted = false; // a variable inside double quotes, whose value the shell never splits

    friend bool operator==(const WordPiece&, const WordPiece&) = default;
};

// One word of a command: its pieces in order, the texts next to each other joined. A word of
// nothing but quotes ('' or "") has no piece, and is a word all the same.
struct ShellWord {
    std::vector<WordPiece> pieces;

    friend bool operator==(const ShellWord&, const ShellWord&) = default;
};

// A paste that is no single simple command the shell would run as written: its reason.
class ShellWordError : public ExampleError {
public:
    using ExampleError::ExampleError;
};

// The words of one command as bash reads a line pasted into it, expanding nothing:
// - blanks (space, tab) part words; a backslash before a line end joins the lines; a line
//   end ends the command, and only comments and blank lines may follow it;
// - outside quotes a backslash keeps the byte after it; '...' keeps everything up to the next
//   '; "..." keeps everything but $ and `, a backslash there keeping only $ ` " \ and the
//   line end after it; $'...' undoes the escapes of bash's ANSI-C quoting (\n \t \\ \' \"
//   \xHH \NNN \uHHHH \cX and the others), $"..." reads as "...";
// - $NAME and ${NAME} are variables, and so is ~ at the start of a word before "/" or its
//   end (HOME); a $ before anything that starts no name is a $;
// - a # at the start of a word opens a comment up to the line end.
// Raises ShellWordError for what it cannot carry over as the shell would: an unbalanced
// quote ("the example has an unbalanced ' quote"), a backslash at the very end, a second
// command, an unquoted | & ; < > ( ), a command substitution (` or $( ), ${...} with more
// than a name, a special parameter ($1, $@, $?...), a brace expansion ({a,b} or {1..3}), and
// ~ before a user's name.
[[nodiscard]] std::vector<ShellWord> readShellWords(std::string_view text);

} // namespace telvoro::fromcurl
