#pragma once

#include "batch/RecipientList.h"
#include "letters/TextOptions.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// A message text that the cells of a list of columns fill in, each number's own: "{COLUMN}"
// is that line's cell of the column, in Windows-1251 as the text is ("?" for what it lacks),
// an empty cell nothing; "{{" and "}}" write one brace. The cells are made as `options` ask
// (--latin, --plain), as the text itself was before it became the template.
class TextTemplate {
public:
    // `windows1251`: the run's text. Raises std::runtime_error, names in UTF-8:
    // "the text's {NAME} names no column of the list" (the columns: COLUMNS)" for a placeholder
    // that no column of `header` bears, "the text has a \"{\" that no \"}\" closes; \"{{\"
    // writes a brace" and "the text has a \"}\" that no \"{\" opens; \"}}\" writes a brace".
    TextTemplate(std::string_view windows1251, const ListHeader& header, TextOptions options = {});

    // The text for a line's `cells` (UTF-8, in the header's order), in Windows-1251.
    [[nodiscard]] std::string expand(const std::vector<std::string>& cells) const;

private:
    struct Piece {
        std::string text;                  // Windows-1251, written as it is
        std::optional<std::size_t> column; // then this column's cell
    };
    std::vector<Piece> m_pieces;
    TextOptions m_options;
};

} // namespace telvoro
