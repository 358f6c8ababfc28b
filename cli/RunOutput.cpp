/*
 * Prints the events of a run as lines on two streams while keeping a progress line intact on the
 * error stream. The event methods choose the text and the stream, and toOut() and toErr() do the
 * writing. Around a line they call clearProgress() and drawProgress(), which share m_progressLine,
 * the text to put back.
 */
#include "cli/RunOutput.h"

#include "answer/HostAddress.h"

#include <ostream>

namespace telvoro::cli {
namespace {

// Back to the line's start, and the line cleared to its end.
constexpr const char* kClearLine = "\r\x1B[K";

} // namespace

RunOutput::RunOutput(std::ostream& out, std::ostream& err, bool single, bool progress,
                     bool outIsTerminal)
    : m_out(out), m_err(err), m_single(single), m_progress(progress && !single),
      m_outIsTerminal(outIsTerminal) {}

void RunOutput::retrying(const Recipient& recipient, const AttemptReport& report,
                         std::chrono::seconds delay) {
    toErr(retryLine(recipient, report, delay));
}

void RunOutput::failingOver(const Recipient& recipient, const AttemptReport& report,
                            std::string_view next) {
    toErr(failoverLine(recipient, report, next));
}

void RunOutput::numberEnded(const Recipient& recipient, std::span<const AttemptReport> reports,
                            const AttemptReport& worst) {
    if (!m_single) {
        toOut(numberLine(recipient, worst));
        return;
    }
    for (const AttemptReport& report : reports) {
        // A lambda, so that the text is built only for the outcomes that print it.
        const auto sent = [&] {
            return "sent " + std::to_string(report.bytesSent) + " bytes to " +
                   endpointText(report.host, report.port) + ": ";
        };
        switch (report.outcome) {
        case Outcome::delivered:
            toOut(sent() + report.message);
            break;
        case Outcome::notConfirmed:
            toOut(sent() + "not confirmed: " + report.message);
            break;
        case Outcome::rejected:
        case Outcome::notDelivered:
            toErr(report.message);
            break;
        }
    }
}

void RunOutput::report(const std::string& line) {
    toOut(line);
}

void RunOutput::problem(const Recipient& recipient) {
    toOut(problemLine(recipient));
}

void RunOutput::duplicate(const Recipient& recipient) {
    toOut(duplicateLine(recipient));
}

void RunOutput::notStarted(const Recipient& recipient) {
    // For one number alone this is the failure of the whole send, so it goes to the error stream;
    // among many it is one result line like the others.
    if (m_single) {
        toErr(notStartedLine(recipient));
    } else {
        toOut(notStartedLine(recipient));
    }
}

void RunOutput::stopListed(const Recipient& recipient) {
    if (m_single) {
        toErr(stopListedLine(recipient));
    } else {
        toOut(stopListedLine(recipient));
    }
}

void RunOutput::resumed(const Recipient& recipient, Resumed how) {
    toOut(resumedLine(recipient, how));
}

void RunOutput::warn(const std::string& text) {
    toErr(text);
}

void RunOutput::showProgress(const RunTally& tally, std::optional<std::size_t> total,
                             std::chrono::seconds elapsed) {
    if (!m_progress) {
        return;
    }
    // Kept so that toOut() and toErr() can draw the same line again between two ticks.
    m_progressLine = progressLine(tally, total, elapsed);
    drawProgress();
}

void RunOutput::finish(const RunTally& tally) {
    clearProgress();
    // Emptied after the clearing, which needs it non-empty. Lines printed after finish(), such as
    // those for missing final reports, then don't bring the progress line back.
    m_progressLine.clear();
    if (!m_single) {
        m_out << summaryLine(tally) << std::endl;
        for (const std::string& line : resumedSummaryLines(tally)) {
            m_out << line << std::endl;
        }
    }
}

void RunOutput::toOut(const std::string& line) {
    // When the output goes to a file or pipe, its lines don't touch the terminal, so the progress
    // line can stay as it is.
    if (m_outIsTerminal) {
        clearProgress();
    }
    m_out << line << std::endl;
    if (m_outIsTerminal) {
        drawProgress();
    }
}

void RunOutput::toErr(const std::string& line) {
    clearProgress();
    m_err << line << std::endl;
    drawProgress();
}

void RunOutput::clearProgress() {
    if (m_progress && !m_progressLine.empty()) {
        m_err << kClearLine << std::flush;
    }
}

void RunOutput::drawProgress() {
    if (m_progress && !m_progressLine.empty()) {
        // Clears first because the new text may be shorter than the old, whose end would otherwise
        // remain. No line end is written, so the cursor stays on the line for the next clearing.
        m_err << kClearLine << m_progressLine << std::flush;
    }
}

} // namespace telvoro::cli
