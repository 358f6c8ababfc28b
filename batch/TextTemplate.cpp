/*
 * Cuts a Windows-1251 text at its placeholders once, then joins the pieces with a line's cells at
 * each call of expand(). The constructor does all the parsing and raises on a stray brace or an
 * unknown column, so expand() works with column positions alone. Those positions follow the header
 * given at construction, so the cells must come in that order.
 */
#include "batch/TextTemplate.h"

#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <stdexcept>

namespace telvoro {
namespace {

[[nodiscard]] std::string columnsInWords(const ListHeader& header) {
    std::string words;
    for (const std::string& column : header.columns) {
        words.append(words.empty() ? "" : ", ").append(column);
    }
    return words;
}

} // namespace

TextTemplate::TextTemplate(std::string_view windows1251, const ListHeader& header,
                           TextOptions options)
    : m_options(options) {
    std::vector<std::string> names;
    for (const std::string& column : header.columns) {
        names.push_back(toWindows1251(column));
    }
    Piece piece;
    for (std::size_t i = 0; i < windows1251.size(); ++i) {
        const char c = windows1251[i];
        // Pairs are taken from the left: "{{{A}}}" is a brace, the cell of A and a brace.
        const bool doubled = i + 1 < windows1251.size() && windows1251[i + 1] == c;
        // "{{" and "}}": one brace
        if ((c == '{' || c == '}') && doubled) {
            piece.text.push_back(c);
            ++i;
            continue;
        }
        if (c == '}') {
            throw std::runtime_error(
                "the text has a \"}\" that no \"{\" opens; \"}}\" writes a brace");
        }
        if (c != '{') {
            piece.text.push_back(c);
            continue;
        }
        // Looking for either brace makes "{A{B}" an error instead of a column named "A{B".
        const std::size_t close = windows1251.find_first_of("{}", i + 1);
        if (close == std::string_view::npos || windows1251[close] != '}') {
            throw std::runtime_error(
                "the text has a \"{\" that no \"}\" closes; \"{{\" writes a brace");
        }
        const std::string_view name = windows1251.substr(i + 1, close - i - 1);
        const auto column = std::ranges::find(names, name);
        // "{}" is refused even if the header has a column without a name; of columns with equal
        // names the first is taken.
        if (name.empty() || column == names.end()) {
            throw std::runtime_error("the text's {" + fromWindows1251(name) +
                                     "} names no column of the list (" + columnsInWords(header) +
                                     ")");
        }
        piece.column = static_cast<std::size_t>(column - names.begin());
        m_pieces.push_back(std::move(piece));
        // A moved-from optional still holds its value, so without the reset the text after the
        // last placeholder would repeat that column's cell.
        piece = Piece{};
        i = close;
    }
    m_pieces.push_back(std::move(piece));
}

std::string TextTemplate::expand(const std::vector<std::string>& cells) const {
    // room for the pieces and the cells as they come, so that the text grows once at most
    std::size_t size = 0;
    for (const Piece& piece : m_pieces) {
        size += piece.text.size();
        if (piece.column && *piece.column < cells.size()) {
            size += cells[*piece.column].size();
        }
    }
    std::string text;
    text.reserve(size);
    for (const Piece& piece : m_pieces) {
        text.append(piece.text);
        // A line with fewer cells than the header adds nothing here.
        if (piece.column && *piece.column < cells.size()) {
            // a cell's line breaks go out as the memo's do, CR LF
            const std::string& given = cells[*piece.column];
            const std::string cell =
                toWindows1251(m_options.any() ? withTextOptions(given, m_options) : given);
            if (cell.find('\n') == std::string::npos) {
                text.append(cell);
                continue;
            }
            for (std::size_t i = 0; i < cell.size(); ++i) {
                // Only a bare LF gains a CR: "a\nb" becomes "a\r\nb", while a CR LF stays as it
                // is.
                if (cell[i] == '\n' && (i == 0 || cell[i - 1] != '\r')) {
                    text.push_back('\r');
                }
                text.push_back(cell[i]);
            }
        }
    }
    return text;
}

} // namespace telvoro
