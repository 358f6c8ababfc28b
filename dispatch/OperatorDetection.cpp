#include "dispatch/OperatorDetection.h"

#include <cstddef>
#include <string_view>

namespace telvoro {
namespace {

[[nodiscard]] bool occursIn(std::string_view prefix, std::string_view number) noexcept {
    return !prefix.empty() && number.find(prefix) != std::string_view::npos;
}

} // namespace

void detectOperator(const OperatorTable& operators, MessageValues& values) {
    const std::string_view number = values.phoneNumber;
    values.operatorName.clear();
    values.gateText.clear();
    values.gateList.clear();

    if (!number.empty()) {
        for (const Operator& record : operators.inUse()) {
            for (const auto& prefix : record.prefixesInUse()) {
                if (!occursIn(prefix.view(), number)) {
                    continue;
                }
                values.operatorName.assign(record.name.view());
                for (const auto& gate : record.gatesInUse()) {
                    values.gateList.emplace_back(gate.view());
                }
            }
        }
    }

    if (!values.gateList.empty()) {
        values.gateText.assign(values.gateList.front());
    }
}

} // namespace telvoro
