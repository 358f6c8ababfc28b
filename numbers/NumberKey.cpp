#include "numbers/NumberKey.h"

#include "numbers/PhoneNumber.h"

namespace telvoro {

std::string numberKey(std::string_view number, std::string_view region) {
    if (region.empty()) {
        return std::string(number);
    }
    if (const auto read = readNumber(number, region)) {
        return formatNumber(*read, NumberFormat::e164);
    }
    return std::string(number);
}

} // namespace telvoro
