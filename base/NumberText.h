#pragma once

#include <cstdint>
#include <string>

namespace telvoro {

// `value` in decimal, its digits grouped by thousands with ",", as the plan of a run and its
// sums are read: "1,204", "950".
[[nodiscard]] std::string withThousands(std::uint64_t value);

} // namespace telvoro
