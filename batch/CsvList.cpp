#include "batch/CsvList.h"

#include "base/NumberText.h"
#include "base/TextBytes.h"
#include "cyrcoder/Windows1251.h"
#include "numbers/NumberKey.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace telvoro {
namespace {

constexpr std::size_t kRowBytesAColumn = 8 * 1024;

// Where the first CR or LF of `bytes` is; npos for none. A loop of its own: find_first_of()
// looks each byte up in the set, which took a tenth of a plan's time.
[[nodiscard]] std::size_t lineEnd(std::string_view bytes) noexcept {
    const auto end = std::ranges::find_if(bytes, [](char c) { return c == '\n' || c == '\r'; });
    return end == bytes.end() ? std::string_view::npos
                              : static_cast<std::size_t>(end - bytes.begin());
}

[[nodiscard]] std::size_t characters(std::string_view utf8) noexcept {
    return static_cast<std::size_t>(std::ranges::count_if(
        utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// A blank around an unquoted cell is no part of it; with a tab for separator, only spaces are.
// A space or a tab is libcsv's own rule, which it applies without a call for each byte.
int isSpaceNotTab(unsigned char c) {
    return c == ' ' ? 1 : 0;
}

// The parser for `separator`, which reads lines ended by LF, CR LF or CR.
void startParser(csv_parser& parser, char separator) {
    if (csv_init(&parser, 0) != 0) {
        throw std::bad_alloc();
    }
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    if (separator == '\t') {
        csv_set_space_func(&parser, isSpaceNotTab);
    }
}

// The cells of one line split by `separator`, each without the blanks around it.
std::vector<std::string> cellsOf(std::string_view line, char separator) {
    struct Cells {
        static void cell(void* bytes, std::size_t size, void* into) {
            static_cast<std::vector<std::string>*>(into)->emplace_back(
                withoutBlanks({static_cast<const char*>(bytes), size}));
        }
    };
    csv_parser parser{};
    startParser(parser, separator);
    std::vector<std::string> cells;
    csv_parse(&parser, line.data(), line.size(), Cells::cell, nullptr, &cells);
    csv_fini(&parser, Cells::cell, nullptr, &cells);
    csv_free(&parser);
    return cells;
}

[[nodiscard]] bool namesNumber(std::string_view cell) noexcept {
    return equalsIgnoringAsciiCase(cell, "number") || equalsIgnoringAsciiCase(cell, "phone") ||
           equalsIgnoringAsciiCase(cell, "tel");
}

} // namespace

std::optional<ListHeader> readListHeader(std::string_view line) {
    for (const char separator : {'\t', ';', ','}) {
        if (separator != ',' && line.find(separator) == std::string_view::npos) {
            continue;
        }
        std::vector<std::string> cells = cellsOf(line, separator);
        const auto number = std::ranges::find_if(cells, namesNumber);
        if (number == cells.end()) {
            continue;
        }
        ListHeader header;
        header.separator = separator;
        header.numberColumn = static_cast<std::size_t>(number - cells.begin());
        const auto name = std::ranges::find_if(
            cells, [](const std::string& cell) { return equalsIgnoringAsciiCase(cell, "name"); });
        if (name != cells.end()) {
            header.nameColumn = static_cast<std::size_t>(name - cells.begin());
        }
        header.columns = std::move(cells);
        return header;
    }
    return std::nullopt;
}

std::string csvLine(const std::vector<std::string>& cells, char separator) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line.push_back(separator);
        }
        const std::string& cell = cells[i];
        const bool quoted =
            cell.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
            withoutBlanks(cell).size() != cell.size();
        if (!quoted) {
            line.append(cell);
            continue;
        }
        // csv_write2 quotes and doubles the quotes within; room for every byte twice
        std::string written(cell.size() * 2 + 2, '\0');
        written.resize(csv_write2(written.data(), written.size(), cell.data(), cell.size(), '"'));
        line.append(written);
    }
    return line.append("\n");
}

CsvListReader::CsvListReader(std::shared_ptr<const ListHeader> header, std::size_t firstLine)
    : m_header(std::move(header)), m_lineNumber(firstLine),
      m_maxRowBytes((m_header->columns.size() + 1) * kRowBytesAColumn) {
    startParser(m_parser, m_header->separator);
}

CsvListReader::~CsvListReader() {
    csv_free(&m_parser);
}

void CsvListReader::feed(std::string_view bytes, std::vector<Recipient>& out) {
    m_out = &out;
    // fed a line at a time, so that each row knows the line it started on: a line ends in
    // LF, CR LF or a CR alone, as libcsv ends a row
    while (!bytes.empty()) {
        const std::size_t end = lineEnd(bytes);
        const std::string_view piece =
            end == std::string_view::npos ? bytes : bytes.substr(0, end + 1);
        feedPiece(piece);
        bytes.remove_prefix(piece.size());
        if (end == std::string_view::npos) {
            m_afterCr = false;
            continue;
        }
        const bool crLf = piece.size() == 1 && piece.front() == '\n' && m_afterCr;
        m_afterCr = piece.back() == '\r';
        if (!crLf) {
            ++m_lineNumber;
            m_skipping = false;
        }
    }
    m_out = nullptr;
}

void CsvListReader::feedPiece(std::string_view piece) {
    if (m_skipping) {
        return;
    }
    if (m_rowStart == 0 && !withoutBlanks(piece.substr(0, lineEnd(piece))).empty()) {
        m_rowStart = m_lineNumber;
    }
    csv_parse(&m_parser, piece.data(), piece.size(), cellEnded, rowEnded, this);
    if (m_rowStart != 0) {
        m_rowBytes += piece.size();
    }
    if (m_rowBytes > m_maxRowBytes) {
        Recipient recipient;
        recipient.line = m_rowStart;
        recipient.header = m_header;
        recipient.problem =
            "longer than " + withThousands(m_maxRowBytes) + " bytes: a quote left open?";
        m_out->push_back(std::move(recipient));
        restart();
        m_skipping = !piece.ends_with('\n') && !piece.ends_with('\r');
    }
}

void CsvListReader::finish(std::vector<Recipient>& out) {
    m_out = &out;
    if (!m_skipping) {
        csv_fini(&m_parser, cellEnded, rowEnded, this);
    }
    m_out = nullptr;
}

void CsvListReader::cellEnded(void* cell, std::size_t size, void* reader) {
    auto& self = *static_cast<CsvListReader*>(reader);
    if (self.m_rowStart == 0) {
        self.m_rowStart = self.m_lineNumber;
    }
    // cells beyond the header's are counted, not kept
    if (self.m_cellCount++ < self.m_header->columns.size()) {
        self.m_cells.emplace_back(static_cast<const char*>(cell), size);
    }
}

void CsvListReader::rowEnded(int, void* reader) {
    static_cast<CsvListReader*>(reader)->endRow();
}

void CsvListReader::endRow() {
    const std::size_t columns = m_header->columns.size();
    const bool blank =
        m_cellCount <= 1 && (m_cells.empty() || withoutBlanks(m_cells.front()).empty());
    if (!blank) {
        Recipient recipient;
        recipient.line = m_rowStart != 0 ? m_rowStart : m_lineNumber;
        recipient.header = m_header;
        m_cells.resize(columns);
        recipient.number = withoutBlanks(m_cells[m_header->numberColumn]);
        if (m_header->nameColumn) {
            if (const std::string_view name = withoutBlanks(m_cells[*m_header->nameColumn]);
                !name.empty()) {
                recipient.name = std::string(name);
            }
        }
        recipient.emptyCell = std::ranges::any_of(
            m_cells, [](const std::string& cell) { return withoutBlanks(cell).empty(); });
        // a cell holds no more characters than bytes: most are not counted at all
        const auto longCell = std::ranges::find_if(m_cells, [](const std::string& cell) {
            return cell.size() > kMaxCellCharacters && characters(cell) > kMaxCellCharacters;
        });
        if (!std::ranges::all_of(m_cells, isWellFormedUtf8)) {
            recipient.problem = "not UTF-8 text";
        } else if (m_cellCount > columns) {
            recipient.problem = std::to_string(m_cellCount) + " cells, more than the header's " +
                                std::to_string(columns);
        } else if (longCell != m_cells.end()) {
            const std::string& column =
                m_header->columns[static_cast<std::size_t>(longCell - m_cells.begin())];
            recipient.problem = "its " + column + " cell holds more than 1,000 characters";
        } else if (recipient.number.empty()) {
            recipient.problem = "its number cell is empty";
        } else if (!holdsDigit(recipient.number)) {
            recipient.problem = "its number holds no digit";
        }
        recipient.cells = std::move(m_cells);
        m_out->push_back(std::move(recipient));
        // the next row's cells in one allocation, not one for each time the vector grows
        m_cells = {};
        m_cells.reserve(columns);
    }
    m_cells.clear();
    m_cellCount = 0;
    m_rowStart = 0;
    m_rowBytes = 0;
}

void CsvListReader::restart() {
    csv_free(&m_parser);
    m_parser = {};
    startParser(m_parser, m_header->separator);
    m_cells.clear();
    m_cellCount = 0;
    m_rowStart = 0;
    m_rowBytes = 0;
}

} // namespace telvoro
