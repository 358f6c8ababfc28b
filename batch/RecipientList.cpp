#include "batch/RecipientList.h"

#include "base/TextBytes.h"
#include "cyrcoder/Windows1251.h"
#include "numbers/NumberKey.h"

namespace telvoro {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::optional<Recipient> readRecipientLine(std::string_view line, std::size_t number) {
    if (number == 1 && line.starts_with(kByteOrderMark)) {
        line.remove_prefix(kByteOrderMark.size());
    }
    const std::string_view content = withoutBlanks(line);
    if (content.empty() || content.front() == '#') {
        return std::nullopt;
    }
    Recipient recipient;
    recipient.line = number;
    const std::size_t comma = content.find(',');
    recipient.number = withoutBlanks(content.substr(0, comma));
    if (comma != std::string_view::npos) {
        if (const std::string_view name = withoutBlanks(content.substr(comma + 1)); !name.empty()) {
            recipient.name = std::string(name);
        }
    }
    if (!isWellFormedUtf8(content)) {
        recipient.problem = "not UTF-8 text";
    } else if (recipient.number.empty()) {
        recipient.problem = "no number before its \",\"";
    } else if (!holdsDigit(recipient.number)) {
        recipient.problem = "its number holds no digit";
    }
    return recipient;
}

std::string recipientLine(const Recipient& recipient) {
    std::string line = recipient.number;
    if (recipient.name) {
        line.append(",").append(*recipient.name);
    }
    return line.append("\n");
}

void RecipientListReader::feed(std::string_view bytes, std::vector<Recipient>& out) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!m_overlong) {
            // Checked before the append, so m_line never outgrows the limit however the bytes are
            // cut up. A CR before the line end counts too: 4096 bytes and a CR are too long.
            if (m_line.size() + piece.size() > kMaxRecipientLine) {
                m_overlong = true;
                m_line.clear();
            } else {
                m_line.append(piece);
            }
        }
        if (end == std::string_view::npos) {
            return;
        }
        endLine(out);
        bytes.remove_prefix(end + 1);
    }
}

void RecipientListReader::finish(std::vector<Recipient>& out) {
    if (m_overlong || !m_line.empty()) {
        endLine(out);
    }
}

void RecipientListReader::endLine(std::vector<Recipient>& out) {
    if (m_overlong) {
        Recipient recipient;
        recipient.line = m_lineNumber;
        recipient.problem = "longer than 4096 bytes";
        out.push_back(std::move(recipient));
    } else if (auto recipient = readRecipientLine(m_line, m_lineNumber)) {
        out.push_back(std::move(*recipient));
    }
    // Blank lines and comments are counted as well, so that `line` stays the line's place in the
    // list.
    m_line.clear();
    m_overlong = false;
    ++m_lineNumber;
}

} // namespace telvoro
