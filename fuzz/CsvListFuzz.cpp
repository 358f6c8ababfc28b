// Arbitrary bytes as a --phones list through ListReader, a list of columns when its first
// line names them. However the bytes come, in pieces split anywhere, the recipients must be
// the same as in one piece; their lines must never fall; a line that fails on none of its
// problems has every cell of the header, none over 1,000 characters, a number with a digit,
// and its line for --failed (csvLine) reads back as the same cells; nothing longer than its
// bound is kept.
//
// Input: one byte, the size of the pieces (from 1), then the list.
#include "FuzzInput.h"
#include "SameRecipients.h"
#include "batch/CsvList.h"
#include "batch/ListReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

using namespace telvoro;
using fuzzing::require;
using fuzzing::sameRecipients;

std::vector<Recipient> read(std::string_view list, std::size_t piece) {
    return fuzzing::readInPieces<ListReader, Recipient>(list, piece);
}

std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::ranges::count_if(
        utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] + 1U;
    const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<Recipient> whole = read(list, list.size() + 1);
    require(sameRecipients(whole, read(list, piece)), "pieces gave other recipients");

    std::size_t lastLine = 0;
    for (const Recipient& recipient : whole) {
        require(recipient.line >= lastLine && recipient.line > 0, "lines out of order");
        lastLine = recipient.line;
        if (!recipient.header) {
            continue;
        }
        const ListHeader& header = *recipient.header;
        require(recipient.cells.size() <= header.columns.size(), "more cells than the header");
        std::size_t bytes = 0;
        for (const std::string& cell : recipient.cells) {
            bytes += cell.size();
        }
        require(bytes <= (header.columns.size() + 1) * 8 * 1024 + 64 * 1024,
                "a line longer than its bound kept");
        if (!recipient.problem.empty()) {
            continue;
        }
        require(recipient.cells.size() == header.columns.size(), "a cell of the header missing");
        require(std::ranges::all_of(
                    recipient.cells,
                    [](const std::string& cell) { return characters(cell) <= kMaxCellCharacters; }),
                "a cell over 1,000 characters taken");
        require(
            !recipient.number.empty() &&
                std::ranges::any_of(recipient.number, [](char c) { return c >= '0' && c <= '9'; }),
            "a number without a digit taken");
        const std::string again =
            csvLine(header.columns, header.separator) + csvLine(recipient.cells, header.separator);
        const std::vector<Recipient> back = read(again, again.size());
        require(back.size() == 1 && back[0].cells == recipient.cells,
                "the line for --failed reads back as other cells");
    }
    return 0;
}
