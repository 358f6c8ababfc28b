#include "batch/RunPlan.h"

#include "base/NumberText.h"
#include "base/TextBytes.h"
#include "batch/Failover.h"
#include "batch/TextTemplate.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateNumber.h"
#include "dispatch/OperatorDetection.h"
#include "dispatch/RequestComposer.h"
#include "numbers/NumberKey.h"

#include <exception>

namespace telvoro {
namespace {

constexpr std::size_t kPlacesNamed = 5;

[[nodiscard]] std::string shown(std::string_view utf8) {
    return escapedBytes(utf8, HighBytes::kept);
}

// "N thing" or "N things", N grouped by thousands.
[[nodiscard]] std::string counted(std::size_t count, std::string_view thing) {
    std::string text = withThousands(count);
    text.append(" ").append(thing);
    if (count != 1) {
        text.append("s");
    }
    return text;
}

// As a sentence lists them: "a", "a and b", "a, b and c".
[[nodiscard]] std::string inWords(const std::vector<std::string>& items) {
    std::string words;
    for (std::size_t i = 0; i < items.size(); ++i) {
        words.append(i == 0 ? "" : i + 1 == items.size() ? " and " : ", ").append(items[i]);
    }
    return words;
}

[[nodiscard]] std::string whereOf(const Recipient& recipient) {
    return recipient.line > 0 ? "line " + std::to_string(recipient.line) : shown(recipient.number);
}

// `a` plus `b` times `times`, false when it passes what 64 bits hold.
[[nodiscard]] bool addTimes(std::int64_t& a, std::int64_t b, std::size_t times) noexcept {
    std::int64_t product = 0;
    return !__builtin_mul_overflow(b, static_cast<std::int64_t>(times), &product) &&
           !__builtin_add_overflow(a, product, &a);
}

} // namespace

std::string noGateReason(const MessageValues& detected) {
    const std::string operatorName = fromWindows1251(detected.operatorName);
    return operatorName.empty() ? "No operator's prefix matches the number"
                                : "Operator " + operatorName + " has no gate";
}

RunPlanner::RunPlanner(const BatchPlan& plan, SecretSource& secrets)
    : m_plan(plan), m_secrets(secrets), m_coder(sendConverter()) {
    for (const Gateway& gate : m_plan.gateways->inUse()) {
        m_gates.push_back({fromWindows1251(gate.name.view()), parsePrice(gate.price.view())});
    }
}

PlanTally RunPlanner::tally() const {
    PlanTally tally = m_tally;
    for (const auto& [gate, codings] : m_partsByGate) {
        for (const auto& [coding, parts] : codings) {
            tally.partsByGate[m_gates[gate].name][coding] += parts;
        }
    }
    return tally;
}

PlannedNumber RunPlanner::add(const Recipient& recipient) {
    PlannedNumber planned = plan(recipient);
    count(recipient, planned);
    return planned;
}

PlannedNumber RunPlanner::plan(const Recipient& recipient) {
    PlannedNumber planned;
    if (!recipient.problem.empty()) {
        planned.fate = PlannedNumber::Fate::fails;
        planned.reason = recipient.problem;
        return planned;
    }
    MessageValues values;
    values.russian = m_plan.message.russian;
    values.flash = m_plan.message.flash;
    values.phoneNumber = toWindows1251(recipient.number);
    detectOperator(*m_plan.operators, values, {m_plan.gateways, m_plan.region});
    std::vector<std::string> steps = gatesToTry(values, m_plan.gate, m_plan.failover);
    // a number's key is read in the region of its first gate, as the run reads it
    const std::string region = fromWindows1251(numberRegion(
        *m_plan.gateways, steps.empty() ? std::string_view() : steps.front(), m_plan.region));
    if (!m_seen.insert(numberKey(recipient.number, region)).second) {
        planned.fate = PlannedNumber::Fate::duplicate;
        return planned;
    }
    if (m_plan.stopList != nullptr && m_plan.stopList->contains(recipient.number, region)) {
        planned.fate = PlannedNumber::Fate::stopListed;
        return planned;
    }
    if (m_plan.resumedAs) {
        if (const auto how = m_plan.resumedAs(recipient)) {
            planned.fate = PlannedNumber::Fate::resumed;
            planned.resumed = *how;
            return planned;
        }
    }
    values.messageText = m_plan.textTemplate ? m_plan.textTemplate->expand(recipient.cells)
                                             : m_plan.message.messageText;
    if (steps.empty()) {
        planned.fate = PlannedNumber::Fate::fails;
        planned.reason = noGateReason(values);
        return planned;
    }
    values.gateText = std::move(steps.front());
    const Composition composition = composeDeliveries(*m_plan.gateways, values, m_coder, m_encoder,
                                                      m_plan.catalogueDirectory, m_secrets);
    if (composition.failure) {
        planned.fate = PlannedNumber::Fate::fails;
        try {
            std::rethrow_exception(composition.failure);
        } catch (const std::exception& error) {
            planned.reason = error.what();
        }
        return planned;
    }
    // the deliveries follow the gates of the name in table order
    const auto gates = m_plan.gateways->inUse();
    for (std::size_t i = 0; i < gates.size(); ++i) {
        if (gates[i].name == values.gateText) {
            planned.deliveries.push_back({i, measureMessage(values.messageText, gates[i])});
        }
    }
    return planned;
}

void RunPlanner::count(const Recipient& recipient, const PlannedNumber& planned) {
    if (recipient.emptyCell) {
        ++m_tally.emptyCellLines;
    }
    switch (planned.fate) {
    case PlannedNumber::Fate::fails: {
        ++m_tally.failing;
        auto& failures = m_tally.failures[planned.reason];
        if (failures.count++ < kPlacesNamed) {
            failures.where.push_back(whereOf(recipient));
        }
        return;
    }
    case PlannedNumber::Fate::duplicate:
        ++m_tally.duplicates;
        return;
    case PlannedNumber::Fate::stopListed:
        ++m_tally.stopListed;
        return;
    case PlannedNumber::Fate::resumed:
        ++m_tally.resumed[static_cast<std::size_t>(planned.resumed)];
        return;
    case PlannedNumber::Fate::goes:
        break;
    }
    ++m_tally.numbers;
    if (!planned.deliveries.empty()) {
        const MessageLength& first = planned.deliveries.front().length;
        ++m_tally.byLength[{first.coding, first.parts}];
    }
    for (const PlannedNumber::Delivery& delivery : planned.deliveries) {
        m_tally.parts += delivery.length.parts;
        m_partsByGate[delivery.gate][delivery.length.coding] += delivery.length.parts;
        const std::optional<Price>& price = m_gates[delivery.gate].price;
        if (!price) {
            m_tally.unpricedParts += delivery.length.parts;
        } else if (!addTimes(m_tally.cost[price->currency], price->amount, delivery.length.parts)) {
            m_tally.costTooLarge = true;
        }
    }
}

std::vector<std::string> planSummaryLines(const PlanTally& tally) {
    std::vector<std::string> lines;
    std::vector<std::string> lengths;
    for (const auto& [length, numbers] : tally.byLength) {
        lengths.push_back(withThousands(numbers) + " in " + std::string(codingName(length.first)) +
                          " (" + withThousands(length.second) + " SMS)");
    }
    std::string numbers = counted(tally.numbers, "number");
    if (!lengths.empty()) {
        numbers.append(": ");
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            numbers.append(i == 0 ? "" : ", ").append(lengths[i]);
        }
    }
    lines.push_back(numbers);

    if (tally.parts > 0) {
        std::string parts = withThousands(tally.parts) + " SMS: ";
        bool first = true;
        for (const auto& [gate, codings] : tally.partsByGate) {
            std::vector<std::string> each;
            for (const auto& [coding, count] : codings) {
                each.push_back(withThousands(count) + " in " + std::string(codingName(coding)));
            }
            parts.append(first ? "" : "; ")
                .append(inWords(each))
                .append(" via ")
                .append(shown(gate));
            first = false;
        }
        lines.push_back(parts);
    }

    if (!tally.cost.empty()) {
        std::vector<std::string> sums;
        for (const auto& [currency, amount] : tally.cost) {
            sums.push_back(amountText(amount) + " " + currency);
        }
        std::string cost =
            tally.costTooLarge ? "cost: too large to count" : "cost: " + inWords(sums);
        if (tally.unpricedParts > 0) {
            cost.append(", and ")
                .append(withThousands(tally.unpricedParts))
                .append(" SMS through gates without a price");
        }
        lines.push_back(cost);
    }

    std::vector<std::string> leftOut;
    if (tally.duplicates > 0) {
        leftOut.push_back(counted(tally.duplicates, "duplicate"));
    }
    if (tally.stopListed > 0) {
        leftOut.push_back(withThousands(tally.stopListed) + " on the stop list");
    }
    if (tally.emptyCellLines > 0) {
        leftOut.push_back(counted(tally.emptyCellLines, "line") + " with an empty cell");
    }
    if (!leftOut.empty()) {
        std::string line;
        for (std::size_t i = 0; i < leftOut.size(); ++i) {
            line.append(i == 0 ? "" : ", ").append(leftOut[i]);
        }
        lines.push_back(line);
    }
    for (std::size_t kind = 0; kind < kResumedKinds; ++kind) {
        if (tally.resumed[kind] > 0) {
            lines.push_back(withThousands(tally.resumed[kind]) + " resumed as " +
                            std::string(resumedName(static_cast<Resumed>(kind))) + ": not resent");
        }
    }

    if (tally.failing > 0) {
        lines.push_back(withThousands(tally.failing) + " failing on their own:");
        for (const auto& [reason, failures] : tally.failures) {
            std::string line = "  " + shown(reason) + ": ";
            for (std::size_t i = 0; i < failures.where.size(); ++i) {
                line.append(i == 0 ? "" : ", ").append(failures.where[i]);
            }
            if (failures.count > failures.where.size()) {
                line.append(" and ")
                    .append(withThousands(failures.count - failures.where.size()))
                    .append(" more");
            }
            lines.push_back(line);
        }
    }
    return lines;
}

std::string plannedLine(const RunPlanner& planner, const Recipient& recipient,
                        const PlannedNumber& planned) {
    std::string line = shown(recipient.number);
    if (recipient.name) {
        line.append(" (").append(shown(*recipient.name)).append(")");
    }
    switch (planned.fate) {
    case PlannedNumber::Fate::fails:
        if (!recipient.problem.empty()) {
            return "line " + std::to_string(recipient.line) +
                   ": fails: " + shown(recipient.problem);
        }
        return line.append(": fails: ").append(shown(planned.reason));
    case PlannedNumber::Fate::duplicate:
        return duplicateLine(recipient);
    case PlannedNumber::Fate::stopListed:
        return stopListedLine(recipient);
    case PlannedNumber::Fate::resumed:
        return resumedLine(recipient, planned.resumed);
    case PlannedNumber::Fate::goes:
        break;
    }
    line.append(": ");
    for (std::size_t i = 0; i < planned.deliveries.size(); ++i) {
        const PlannedNumber::Delivery& delivery = planned.deliveries[i];
        const RunPlanner::GateFacts& gate = planner.gates()[delivery.gate];
        line.append(i == 0 ? "" : "; ")
            .append("via ")
            .append(shown(gate.name))
            .append(", ")
            .append(codingName(delivery.length.coding))
            .append(", ")
            .append(withThousands(delivery.length.parts))
            .append(" SMS");
        if (gate.price) {
            std::int64_t cost = 0;
            if (addTimes(cost, gate.price->amount, delivery.length.parts)) {
                line.append(", ").append(amountText(cost)).append(" ").append(gate.price->currency);
            }
        }
    }
    return line;
}

} // namespace telvoro
