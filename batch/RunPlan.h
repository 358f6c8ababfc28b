#pragma once

#include "batch/BatchSend.h"
#include "batch/RecipientList.h"
#include "batch/RunReport.h"
#include "catalogue/Price.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/MessageLength.h"
#include "dispatch/MessageValues.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// The plan of a run: what would become of each number, without a socket, and the sums that
// `send --dry-run` prints and that open every real run: the numbers, those left out and
// why, the SMS parts in all, by coding and by gate, and the cost where the gates have a price.
namespace telvoro {

// Why a number has no gate to go through: "No operator's prefix matches the number", or
// "Operator NAME has no gate" (NAME in UTF-8); `detected` as detectOperator() left it.
[[nodiscard]] std::string noGateReason(const MessageValues& detected);

// What would become of one number.
struct PlannedNumber {
    enum class Fate : std::uint8_t { goes, fails, duplicate, stopListed, resumed };
    Fate fate = Fate::goes;
    std::string reason;                   // why it fails
    Resumed resumed = Resumed::delivered; // how the resumed run left it
    // Each gate record that the message would go through, as it would go there.
    struct Delivery {
        std::size_t gate = 0; // its index in the gates' table
        MessageLength length;
    };
    std::vector<Delivery> deliveries;
};

struct PlanTally {
    std::size_t numbers = 0; // that would go
    std::size_t duplicates = 0;
    std::size_t stopListed = 0;
    std::size_t emptyCellLines = 0; // lines of a list of columns with an empty cell
    std::array<std::size_t, kResumedKinds> resumed{};
    // the numbers that would go, by the coding and the parts of their first gate's message
    std::map<std::pair<SmsCoding, std::size_t>, std::size_t> byLength;
    std::size_t parts = 0;                                               // of every delivery
    std::map<std::string, std::map<SmsCoding, std::size_t>> partsByGate; // gate, UTF-8
    std::map<std::string, std::int64_t> cost; // by currency, in ten-thousandths
    bool costTooLarge = false;                // a sum passed what 64 bits hold
    std::size_t unpricedParts = 0;            // through gates without a price
    // The numbers that would fail on their own, by reason: how many, and the first few
    // ("line 7", or a number of the command line).
    struct Failures {
        std::size_t count = 0;
        std::vector<std::string> where;
    };
    std::map<std::string, Failures> failures;
    std::size_t failing = 0;
};

// Plans the numbers of a run one at a time, as BatchSend would take them: a line that names
// none, a duplicate, one of the stop list and one that the resumed run left alone as
// BatchSend leaves them out; the others as their first gate would be sent to: its text (the
// list's cells in plan.textTemplate), composed as a send composes it, secrets from `secrets`
// (asked for, never shown), measured as the gate counts it (measureMessage()).
class RunPlanner {
public:
    // `plan` and `secrets` must outlive the planner.
    RunPlanner(const BatchPlan& plan, SecretSource& secrets);

    // What would become of `recipient`; counted in tally().
    PlannedNumber add(const Recipient& recipient);
    // The sums so far.
    [[nodiscard]] PlanTally tally() const;

private:
    PlannedNumber plan(const Recipient& recipient);
    void count(const Recipient& recipient, const PlannedNumber& planned);

public:
    // What the plan knows of each gate of the table, read once: its name in UTF-8 and its
    // price, by the gate's index.
    struct GateFacts {
        std::string name;
        std::optional<Price> price;
    };
    [[nodiscard]] const std::vector<GateFacts>& gates() const noexcept { return m_gates; }

private:
    const BatchPlan& m_plan;
    std::vector<GateFacts> m_gates;
    // the parts so far, by gate index and coding, named once the plan ends
    std::map<std::size_t, std::map<SmsCoding, std::size_t>> m_partsByGate;
    SecretSource& m_secrets;
    TCyrCoder m_coder;
    FormEncoder m_encoder;
    std::unordered_set<std::string> m_seen;
    PlanTally m_tally;
};

// The plan's sums, one line each:
//   "1,204 numbers: 1,180 in GSM-7 (1 SMS), 24 in UCS-2 (2 SMS)"
//   "1,228 SMS: 1,180 in GSM-7 and 48 in UCS-2 via Northwind Web" (a "; " between gates)
//   "cost: 2,950.00 RUB and 1.20 USD" where a gate has a price, ", and N SMS through gates
//     without a price" after it where some have none
//   "3 duplicates, 3 on the stop list, 12 lines with an empty cell", what there is of them
//   "12 resumed as not confirmed: not resent", for each kind there is
//   "2 failing on their own:" and a line for each reason, "  REASON: line 4, 89011234567"
//     (the first five, then " and N more")
[[nodiscard]] std::vector<std::string> planSummaryLines(const PlanTally& tally);

// The line of --verbose for a number: "NUMBER (NAME): via GATE, GSM-7, 1 SMS, 2.50 RUB" (each
// gate's after "; "), "NUMBER: fails: REASON" ("line N: fails: PROBLEM" for a line that names
// no number), duplicateLine(), stopListedLine() or resumedLine(); the gates as `planner`
// knows them.
[[nodiscard]] std::string plannedLine(const RunPlanner& planner, const Recipient& recipient,
                                      const PlannedNumber& planned);

} // namespace telvoro
