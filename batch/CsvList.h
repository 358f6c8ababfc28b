#pragma once

#include "batch/RecipientList.h"

#include <cstddef>
#include <csv.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A list of numbers whose first line names its columns ("number,name,amount"), read as CSV
// (RFC 4180: cells in double quotes may hold the separator, quotes written twice and line
// breaks) through libcsv, as its bytes come, so that a list of any length takes the memory
// of its longest line.
namespace telvoro {

// The most characters a cell may hold; a line with a longer one fails alone.
inline constexpr std::size_t kMaxCellCharacters = 1000;

// The header that `line` (a list's first line, without its line end and its byte-order
// mark) is: its cells split by a tab, a ";" or a "," (the first of these by which a cell of
// the line is "number", "phone" or "tel" in any letter case, which is then the number's
// column; "name" is the name's); nullopt when no such cell is found, and the list is read a
// number a line.
[[nodiscard]] std::optional<ListHeader> readListHeader(std::string_view line);

// `cells` as one line of a list with `separator`, ended by "\n": a cell that holds the
// separator, a quote, a line break or blanks at either end in double quotes (a quote within
// written twice), as CsvListReader reads it back.
[[nodiscard]] std::string csvLine(const std::vector<std::string>& cells, char separator);

// Reads the lines after the header as their bytes come. Each line gives a Recipient with its
// cells (one that the line lacks empty, emptyCell telling of any empty one) and the line
// number it starts on; its number and name are those columns' cells, blanks around them
// removed. A line fails alone, with its problem: "not UTF-8 text", "N cells, more than the
// header's M", "its COLUMN cell holds more than 1,000 characters", "its number cell is empty",
// "its number holds no digit", and "longer than N bytes: a quote left open?" for one that
// passes 8 KiB a column (a quote that never closes), after which reading starts again on the
// next line. A line of blanks alone is skipped.
class CsvListReader {
public:
    // `firstLine`: the number of the line after the header.
    CsvListReader(std::shared_ptr<const ListHeader> header, std::size_t firstLine);
    ~CsvListReader();
    CsvListReader(const CsvListReader&) = delete;
    CsvListReader& operator=(const CsvListReader&) = delete;

    // Appends to `out` the recipients of every line that `bytes` completes.
    void feed(std::string_view bytes, std::vector<Recipient>& out);
    // The list has ended: appends the recipient of a last line without a line end.
    void finish(std::vector<Recipient>& out);

private:
    static void cellEnded(void* cell, std::size_t size, void* reader);
    static void rowEnded(int terminator, void* reader);
    void feedPiece(std::string_view piece);
    void endRow();
    void restart();

    std::shared_ptr<const ListHeader> m_header;
    csv_parser m_parser{};
    std::vector<Recipient>* m_out = nullptr;
    std::size_t m_lineNumber;   // of the line being fed
    std::size_t m_rowStart = 0; // the line the row under way started on; 0: none
    std::size_t m_rowBytes = 0; // fed since the row under way started
    std::size_t m_maxRowBytes;
    bool m_skipping = false; // to the end of a line whose row was given up
    bool m_afterCr = false;  // the last piece ended in a CR, which an LF may follow
    std::vector<std::string> m_cells;
    std::size_t m_cellCount = 0;
};

} // namespace telvoro
