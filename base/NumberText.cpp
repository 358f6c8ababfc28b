/*
 * Puts a comma before each full group of three digits, counted from the right.
 */
#include "base/NumberText.h"

namespace telvoro {

std::string withThousands(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For "1204" the comma falls at i = 1, where three digits are left; i > 0 keeps "950" from
        // becoming ",950".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped.push_back(',');
        }
        grouped.push_back(digits[i]);
    }
    return grouped;
}

} // namespace telvoro
