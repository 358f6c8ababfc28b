#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The numbers that one send goes to, as a list file gives them: one a line, read as the lines
// come, so that a list of any length takes no more memory than its longest line.
namespace telvoro {

// The longest line of a list that is read; a number and a name never come near it.
inline constexpr std::size_t kMaxRecipientLine = 4096;

// One number to send to. Texts in UTF-8, as given.
struct Recipient {
    std::string number;              // the blanks (spaces, tabs, CRs) around it removed
    std::optional<std::string> name; // what followed the first ",", likewise; nullopt when
                                     // nothing but blanks did
    std::size_t line = 0;            // of the list, from 1; 0 for a number of the command line
    // Why the line names no number that can be sent to: "not UTF-8 text", "no number before
    // its \",\"", "longer than 4096 bytes". Empty for a number.
    std::string problem;
};

// The recipient of one line of a list (without its line end), line number `line`: nullopt
// for a line that holds only blanks and for a comment, whose first byte after its blanks is
// "#". Otherwise NUMBER or NUMBER,NAME; a line of Windows' CR LF loses its CR as a blank, the
// first line its UTF-8 byte-order mark (as an editor of Windows writes it). A line that is not
// UTF-8 or whose NUMBER is empty comes back with its problem, its number as given.
[[nodiscard]] std::optional<Recipient> readRecipientLine(std::string_view line, std::size_t number);

// The line of a list that names `recipient` again, ready for another send: "NUMBER\n", or
// "NUMBER,NAME\n" with a name. readRecipientLine() reads a recipient that a list gave back as
// the same number and name; a number of the command line may hold what a list cannot (a ",",
// a line end, a "#" first).
[[nodiscard]] std::string recipientLine(const Recipient& recipient);

// Splits a list into its lines as its bytes come, in pieces of any size, and reads each with
// readRecipientLine(). A line longer than kMaxRecipientLine is not kept: it comes back once,
// with its problem and an empty number, and the rest of it up to its line end is skipped.
class RecipientListReader {
public:
    // Appends to `out` the recipients of every line that `bytes` completes.
    void feed(std::string_view bytes, std::vector<Recipient>& out);
    // The list has ended: appends the recipient of a last line without a line end.
    void finish(std::vector<Recipient>& out);

private:
    void endLine(std::vector<Recipient>& out);

    std::string m_line;
    std::size_t m_lineNumber = 1;
    bool m_overlong = false; // the line under way passed kMaxRecipientLine
};

} // namespace telvoro
