#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The numbers that one send goes to, as a list file gives them: one a line, read as the lines
// come, so that a list of any length takes no more memory than its longest line.
namespace telvoro {

// The longest line of a list that is read; a number and a name never come near it.
inline constexpr std::size_t kMaxRecipientLine = 4096;

// The header line of a list of columns (CSV): the columns' names, as the line gives them
// (UTF-8), and which of them holds the number and the name.
struct ListHeader {
    std::vector<std::string> columns;
    char separator = ','; // ",", ";" or a tab, as the header line shows
    std::size_t numberColumn = 0;
    std::optional<std::size_t> nameColumn;
};

// One number to send to. Texts in UTF-8, as given.
struct Recipient {
    std::string number;              // the blanks (spaces, tabs, CRs) around it removed
    std::optional<std::string> name; // what followed the first ",", likewise; nullopt when
                                     // nothing but blanks did
    std::size_t line = 0;            // of the list, from 1; 0 for a number of the command line
    // Why the line names no number that can be sent to: "not UTF-8 text", "no number before
    // its \",\"", "longer than 4096 bytes", "its number holds no digit". Empty for a number.
    std::string problem;

    // -- a line of a list of columns: every cell of it in the header's order, a cell that
    // the line lacks empty; none for a list without a header line
    std::vector<std::string> cells;
    std::shared_ptr<const ListHeader> header;
    bool emptyCell = false; // one of `cells` is empty
    // This number's own text in Windows-1251, which a run makes from the cells; nullopt: the
    // run's text
    std::optional<std::string> text;
};

// The recipient of one line of a list (without its line end), line number `line`: nullopt
// for a line that holds only blanks and for a comment, whose first byte after its blanks is
// "#". Otherwise NUMBER or NUMBER,NAME; a line of Windows' CR LF loses its CR as a blank, the
// first line its UTF-8 byte-order mark (as an editor of Windows writes it). A line that is not
// UTF-8, whose NUMBER is empty, or whose NUMBER holds no digit (a name put first, a line of
// words) comes back with its problem, its number as given.
[[nodiscard]] std::optional<Recipient> readRecipientLine(std::string_view line, std::size_t number);

// The line of a list that names `recipient` again, ready for another send: "NUMBER\n", or
// "NUMBER,NAME\n" with a name. readRecipientLine() reads a recipient that a list gave back as
// the same number and name; a number of the command line may hold what a list cannot (a ",",
// a line end, a "#" first). A line of a list of columns is its cells again, as
// csvLine() writes them.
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
