// Arbitrary bytes as a number typed into the window or given to --phone, read in RU and with
// no region. A number that can be read writes its E.164 form as "+" and digits, which for a
// valid number reads back as the same number in any region; its international form is that without
// the "+", its national form digits alone; without a region only a number that starts with "+"
// (after what libphonenumber skips) is read at all, and then as in RU.
#include "FuzzInput.h"
#include "numbers/NumberKey.h"
#include "numbers/PhoneNumber.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace telvoro;
using fuzzing::require;

bool digitsAlone(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    const auto inRussia = readNumber(typed, "RU");
    if (inRussia) {
        const std::string e164 = formatNumber(*inRussia, NumberFormat::e164);
        require(e164.size() > 1 && e164.front() == '+' && digitsAlone(e164.substr(1)),
                "an E.164 form that is not + and digits");
        require(formatNumber(*inRussia, NumberFormat::international) == e164.substr(1),
                "an international form that is not the E.164 digits");
        require(digitsAlone(formatNumber(*inRussia, NumberFormat::national)),
                "a national form that is not digits alone");
        // a number that no country gives out may read otherwise again: "+81 0 3..." loses
        // Japan's trunk prefix a second time
        for (const std::string_view region : {"", "RU", "US"}) {
            require(!isValidNumber(*inRussia) || readNumber(e164, region) == inRussia,
                    "the E.164 form of a valid number reads as another number");
        }
        require(numberKey(typed, "RU") == e164, "a key that is not the E.164 form");
    } else {
        require(numberKey(typed, "RU") == numberKey(typed, ""),
                "the key of an unread number is not the key of its digits");
    }
    if (const auto anywhere = readNumber(typed, "")) {
        require(anywhere == inRussia, "a number with + reads otherwise in RU");
    }
    const std::string bare = numberKey(typed, "");
    require(bare == typed || (bare.size() <= 10 && digitsAlone(bare)),
            "a key without a region that is neither the number nor its last digits");
    return 0;
}
