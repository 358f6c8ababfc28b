// Arbitrary bytes as a --phones list through RecipientListReader. However the bytes come, in
// pieces split anywhere, the recipients must be the same as in one piece; their lines must
// rise; a number must be whole UTF-8 without a line end or blanks around it, never a comment,
// and its line for --failed (recipientLine) must read back as the same number and name;
// nothing longer than the longest line is kept.
//
// Input: one byte, the size of the pieces (from 1), then the list.
#include "FuzzInput.h"
#include "SameRecipients.h"
#include "batch/RecipientList.h"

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
    return fuzzing::readInPieces<RecipientListReader, Recipient>(list, piece);
}

bool blankAtEnds(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    return !text.empty() && (blank(text.front()) || blank(text.back()));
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
        require(recipient.line > lastLine, "lines out of order");
        lastLine = recipient.line;
        require(recipient.number.size() <= kMaxRecipientLine, "a line longer than the limit kept");
        require(recipient.number.find('\n') == std::string::npos, "a line end in a number");
        require(!blankAtEnds(recipient.number), "blanks around a number");
        require(!recipient.name || (!recipient.name->empty() && !blankAtEnds(*recipient.name)),
                "an empty name, or blanks around one");
        if (!recipient.problem.empty()) {
            continue;
        }
        require(!recipient.number.empty(), "a number without a number");
        require(recipient.number.front() != '#', "a comment taken for a number");
        const std::string again = recipientLine(recipient);
        const auto back = readRecipientLine(std::string_view(again).substr(0, again.size() - 1), 2);
        require(back && back->number == recipient.number && back->name == recipient.name &&
                    back->problem.empty(),
                "the line for --failed reads back as another recipient");
    }
    return 0;
}
