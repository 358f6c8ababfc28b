#include "batch/RunReport.h"

#include "base/TextBytes.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <cstdio>

namespace telvoro {
namespace {

[[nodiscard]] std::string shown(std::string_view utf8) {
    return escapedBytes(utf8, HighBytes::kept);
}

// The gate's name is held in Windows-1251, so it becomes UTF-8 first and is escaped after; the
// report's message goes to shown() directly.
[[nodiscard]] std::string gateOf(const AttemptReport& report) {
    return shown(fromWindows1251(report.gateName));
}

// "NUMBER" or "NUMBER (NAME)".
[[nodiscard]] std::string named(const Recipient& recipient) {
    std::string label = shown(recipient.number);
    if (recipient.name) {
        label.append(" (").append(shown(*recipient.name)).append(")");
    }
    return label;
}

// "N thing" or "N things".
[[nodiscard]] std::string counted(std::size_t count, std::string_view thing) {
    std::string text = std::to_string(count);
    text.append(" ").append(thing);
    if (count != 1) {
        text.append("s");
    }
    return text;
}

// Pads to two digits and cuts nothing: 5 gives "05", 123 would give "123". progressLine() passes
// remainders of 60, which fit the buffer with room to spare.
[[nodiscard]] std::string twoDigits(long long value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02lld", value);
    return digits;
}

} // namespace

// Leaves notStarted and duplicates alone, since neither comes from an attempt's outcome; whoever
// keeps the tally adds to those directly, and to `failed` for a line that names no number.
void RunTally::count(Outcome outcome) noexcept {
    switch (outcome) {
    case Outcome::delivered:
        ++sent;
        break;
    case Outcome::notConfirmed:
        ++notConfirmed;
        break;
    case Outcome::rejected:
    case Outcome::notDelivered:
        ++failed;
        break;
    }
}

std::string numberLine(const Recipient& recipient, const AttemptReport& report) {
    std::string line = named(recipient);
    switch (report.outcome) {
    case Outcome::delivered:
        line.append(": sent via ").append(gateOf(report)).append(": ");
        break;
    case Outcome::notConfirmed:
        line.append(": not confirmed via ").append(gateOf(report)).append(": ");
        break;
    case Outcome::rejected:
    case Outcome::notDelivered:
        line.append(": failed: ");
        break;
    }
    return line.append(shown(report.message));
}

std::string problemLine(const Recipient& recipient) {
    std::string line = "line ";
    return line.append(std::to_string(recipient.line))
        .append(": failed: ")
        .append(shown(recipient.problem));
}

std::string duplicateLine(const Recipient& recipient) {
    return named(recipient).append(": duplicate, sent once");
}

std::string notStartedLine(const Recipient& recipient) {
    return named(recipient).append(": not started");
}

std::string stopListedLine(const Recipient& recipient) {
    return named(recipient).append(": on the stop list, not sent");
}

std::string_view resumedName(Resumed how) noexcept {
    switch (how) {
    case Resumed::delivered:
        return "delivered";
    case Resumed::notConfirmed:
        return "not confirmed";
    case Resumed::started:
        return "started";
    case Resumed::rejected:
        break;
    }
    return "rejected";
}

std::string resumedLine(const Recipient& recipient, Resumed how) {
    return named(recipient).append(": resumed as ").append(resumedName(how)).append(": not resent");
}

std::vector<std::string> resumedSummaryLines(const RunTally& tally) {
    std::vector<std::string> lines;
    for (std::size_t kind = 0; kind < kResumedKinds; ++kind) {
        if (tally.resumed[kind] > 0) {
            lines.push_back(std::to_string(tally.resumed[kind])
                                .append(" resumed as ")
                                .append(resumedName(static_cast<Resumed>(kind)))
                                .append(": not resent"));
        }
    }
    return lines;
}

std::string failoverLine(const Recipient& recipient, const AttemptReport& report,
                         std::string_view next) {
    std::string line = shown(recipient.number);
    return line.append(": ")
        .append(gateOf(report))
        .append(": ")
        .append(shown(report.message))
        .append(", trying ")
        .append(shown(fromWindows1251(next)));
}

std::string retryLine(const Recipient& recipient, const AttemptReport& report,
                      std::chrono::seconds delay) {
    std::string line = shown(recipient.number);
    return line.append(": ")
        .append(gateOf(report))
        .append(": ")
        .append(shown(report.message))
        .append(", trying again in ")
        .append(std::to_string(delay.count()))
        .append(" s");
}

std::string summaryLine(const RunTally& tally) {
    std::string line = counted(tally.numbers(), "number");
    line.append(": ").append(std::to_string(tally.sent)).append(" sent, ");
    if (tally.notConfirmed > 0) {
        line.append(std::to_string(tally.notConfirmed)).append(" not confirmed, ");
    }
    line.append(std::to_string(tally.failed)).append(" failed");
    if (tally.notStarted > 0) {
        line.append(", ").append(std::to_string(tally.notStarted)).append(" not started");
    }
    if (tally.duplicates > 0) {
        line.append(", ").append(counted(tally.duplicates, "duplicate"));
    }
    if (tally.stopListed > 0) {
        line.append(", ").append(std::to_string(tally.stopListed)).append(" on the stop list");
    }
    return line;
}

std::string progressLine(const RunTally& tally, std::optional<std::size_t> total,
                         std::chrono::seconds elapsed) {
    constexpr std::size_t kBar = 10;
    const std::size_t done = tally.numbers();
    std::string line;
    if (total) {
        // Multiplied before dividing, as done / total alone would be 0 until the end: 150 of 300
        // gives 1500 / 300 = 5 marks, and 299 gives 9, so the bar fills only when all are done. A
        // total of 0 shows a full bar instead of dividing by it, and min() keeps kBar - filled
        // from wrapping round when more are done than the total says.
        const std::size_t filled = *total == 0 ? kBar : std::min(kBar, done * kBar / *total);
        line.append("[")
            .append(filled, '#')
            .append(kBar - filled, ' ')
            .append("] ")
            .append(std::to_string(done))
            .append("/")
            .append(std::to_string(*total));
    } else {
        line.append(std::to_string(done));
    }
    line.append("  sent ").append(std::to_string(tally.sent));
    if (tally.notConfirmed > 0) {
        line.append("  not confirmed ").append(std::to_string(tally.notConfirmed));
    }
    line.append("  failed ").append(std::to_string(tally.failed)).append("  ");
    const long long seconds = elapsed.count();
    // Hours are written unpadded and only from 3600 s on; the minutes are taken modulo 60 for that
    // reason. 3725 s gives "1:" and then "02:05".
    if (seconds >= 3600) {
        line.append(std::to_string(seconds / 3600)).append(":");
    }
    return line.append(twoDigits(seconds / 60 % 60)).append(":").append(twoDigits(seconds % 60));
}

} // namespace telvoro
