#pragma once

#include "batch/CsvList.h"
#include "batch/RecipientList.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// A list of numbers of either form, told apart by its first line: one that names columns
// (readListHeader()) makes the rest of the list CSV (CsvListReader); any other is the list's
// first number, and every line is read a number a line (RecipientListReader).
class ListReader {
public:
    // Appends to `out` the recipients of every line that `bytes` completes.
    void feed(std::string_view bytes, std::vector<Recipient>& out);
    // The list has ended: appends the recipient of a last line without a line end.
    void finish(std::vector<Recipient>& out);

    // Whether the first line has been read, and so the list's form is known.
    [[nodiscard]] bool formKnown() const noexcept { return m_form != Form::undecided; }
    // The header of a list of columns; null for a list a number a line, and until the form
    // is known.
    [[nodiscard]] const std::shared_ptr<const ListHeader>& header() const noexcept {
        return m_header;
    }

private:
    enum class Form { undecided, lines, columns };
    void decide(std::vector<Recipient>& out);

    Form m_form = Form::undecided;
    std::string m_first; // the first line while it comes, and its line end
    std::shared_ptr<const ListHeader> m_header;
    RecipientListReader m_lines;
    std::unique_ptr<CsvListReader> m_columns;
};

} // namespace telvoro
