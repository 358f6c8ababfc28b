#include "dispatch/OperatorDetection.h"

#include "cyrcoder/Windows1251.h"
#include "dispatch/MessageLength.h"
#include "numbers/PhoneNumber.h"

#include <cstddef>
#include <map>
#include <optional>

namespace telvoro {
namespace {

// find() reports an empty prefix at position 0, so without the first test it would match any
// number.
[[nodiscard]] bool occursIn(std::string_view prefix, std::string_view number) noexcept {
    return !prefix.empty() && number.find(prefix) != std::string_view::npos;
}

// The rule over every operator in use, each with the number that `numberOf` gives for it
// (nullptr: none to try); whether some prefix matched, `matched` then the number that the
// last matching operator was given.
template <typename NumberOf>
bool matchPrefixes(const OperatorTable& operators, MessageValues& values, NumberOf numberOf,
                   std::string& matched) {
    bool any = false;
    for (const Operator& record : operators.inUse()) {
        const std::string* number = numberOf(record);
        if (number == nullptr || number->empty()) {
            continue;
        }
        for (const auto& prefix : record.prefixesInUse()) {
            if (!occursIn(prefix.view(), *number)) {
                continue;
            }
            any = true;
            matched = *number;
            values.operatorName.assign(record.name.view());
            for (const auto& gate : record.gatesInUse()) {
                values.gateList.emplace_back(gate.view());
            }
        }
    }
    return any;
}

// The national and E.164 forms of one number, read once for each region that asks.
class Readings {
public:
    Readings(std::string_view typed, const DetectionRegions& regions)
        : m_typed(fromWindows1251(typed)), m_regions(regions) {}

    // nullptr when the operator's region cannot read the number
    [[nodiscard]] const std::string* national(const Operator& record) {
        const auto& forms = formsFor(record);
        return forms ? &forms->national : nullptr;
    }
    [[nodiscard]] const std::string* e164(const Operator& record) {
        const auto& forms = formsFor(record);
        return forms ? &forms->e164 : nullptr;
    }

private:
    struct Forms {
        std::string national;
        std::string e164;
    };

    [[nodiscard]] std::string_view regionOf(const Operator& record) const {
        if (!m_regions.region.empty() || m_regions.gateways == nullptr) {
            return m_regions.region;
        }
        for (const auto& name : record.gatesInUse()) {
            const Gateway* gate = firstGateNamed(*m_regions.gateways, name.view());
            if (gate != nullptr && !gate->region.empty()) {
                return gate->region.view();
            }
        }
        return {};
    }

    const std::optional<Forms>& formsFor(const Operator& record) {
        const std::string region(regionOf(record));
        auto found = m_read.find(region);
        if (found == m_read.end()) {
            std::optional<Forms> forms;
            if (const auto number = readNumber(m_typed, fromWindows1251(region))) {
                forms = Forms{formatNumber(*number, NumberFormat::national),
                              formatNumber(*number, NumberFormat::e164)};
            }
            found = m_read.emplace(region, std::move(forms)).first;
        }
        return found->second;
    }

    std::string m_typed; // UTF-8
    const DetectionRegions& m_regions;
    std::map<std::string, std::optional<Forms>> m_read; // by region, as the catalogue has it
};

} // namespace

std::string_view matchedFormName(MatchedForm form) noexcept {
    switch (form) {
    case MatchedForm::typed:
        return "typed";
    case MatchedForm::national:
        return "national";
    case MatchedForm::e164:
        return "e164";
    case MatchedForm::none:
        break;
    }
    return {};
}

DetectionMatch detectOperator(const OperatorTable& operators, MessageValues& values,
                              const DetectionRegions& regions) {
    values.operatorName.clear();
    values.gateText.clear();
    values.gateList.clear();

    DetectionMatch match;
    const std::string& typed = values.phoneNumber;
    if (matchPrefixes(
            operators, values, [&](const Operator&) { return &typed; }, match.number)) {
        match.form = MatchedForm::typed;
    } else if (!typed.empty()) {
        Readings readings(typed, regions);
        if (matchPrefixes(
                operators, values,
                [&](const Operator& record) { return readings.national(record); }, match.number)) {
            match.form = MatchedForm::national;
        } else if (matchPrefixes(
                       operators, values,
                       [&](const Operator& record) { return readings.e164(record); },
                       match.number)) {
            match.form = MatchedForm::e164;
        }
    }

    if (!values.gateList.empty()) {
        values.gateText.assign(values.gateList.front());
    }
    return match;
}

} // namespace telvoro
