/*
 * Takes a gate's HTTP answer apart while its bytes arrive and tells how far its framing got.
 * append() collects the bytes in one buffer and drives a stage machine over it, with m_at marking
 * what is consumed: line stages read through nextLine(), body stages through takeBody(). An
 * interim head leads back to the status line, while the end of the final head makes headEnded()
 * choose how the body is framed. answer() copies out the state at any moment, and framing() names
 * where the bytes stopped.
 */
#include "answer/GateAnswer.h"

#include "base/TextBytes.h"

#include <algorithm>
#include <charconv>

namespace telvoro {
namespace {

// Unlike std::isdigit, this depends on no locale and is defined for negative char values, which
// bytes above 0x7F can be.
[[nodiscard]] bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

[[nodiscard]] bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Calls `each` with every element of a comma-separated list, blanks around it removed.
template <typename Each>
void forEachListed(std::string_view list, Each each) {
    // The body runs at least once, and empty elements are passed on too: "5,,5" calls `each` three
    // times, the second time with an empty view.
    for (;;) {
        const std::size_t comma = list.find(',');
        each(trimmed(list.substr(0, comma)));
        if (comma == std::string_view::npos) {
            return;
        }
        list.remove_prefix(comma + 1);
    }
}

// What an answer's Content-Length headers say of its body's length.
struct Length {
    // The defaults describe an answer without the header, not given yet valid; headEnded() uses
    // them as they are when a Transfer-Encoding overrides the length.
    bool given = false;
    bool valid = true;
    std::size_t bytes = 0;
};

// The length that every Content-Length of `answer` names alike, as RFC 9112 (6.3) lets a
// client take a list of equal values, empty list elements skipped as RFC 9110 (5.6.1) asks;
// invalid when they differ, when one is not digits alone, or when none names a length.
[[nodiscard]] Length contentLength(const HttpAnswer& answer) {
    Length length;
    bool named = false;
    for (const HttpHeader& header : answer.headers) {
        if (!equalsIgnoringAsciiCase(header.name, "Content-Length")) {
            continue;
        }
        length.given = true;
        forEachListed(header.value, [&](std::string_view value) {
            if (value.empty()) {
                return;
            }
            std::size_t number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // from_chars stops without an error at the first non-digit, so `end` must also reach
            // the end of the value: "12x" reads 12 and is refused. A number too large for size_t
            // comes back as an error.
            const bool plain = error == std::errc() && end == value.data() + value.size() &&
                               isDigit(value.front());
            // Once false, `valid` stays false. "5, 5" keeps it true with 5 bytes; "5, 6" compares
            // 5 with 6 and clears it. `named` lets the first value through, as there is nothing to
            // compare it with.
            length.valid = length.valid && plain && (!named || length.bytes == number);
            length.bytes = number;
            named = true;
        });
    }
    length.valid = length.valid && (named || !length.given);
    return length;
}

// Whether any Transfer-Encoding is given, and whether its last coding is chunked.
struct Coding {
    bool given = false;
    bool chunked = false;
};

[[nodiscard]] Coding transferCoding(const HttpAnswer& answer) {
    Coding coding;
    for (const HttpHeader& header : answer.headers) {
        if (equalsIgnoringAsciiCase(header.name, "Transfer-Encoding")) {
            coding.given = true;
            forEachListed(header.value, [&](std::string_view value) {
                // Each coding overwrites the one before, across headers too, so the last decides:
                // "gzip, chunked" gives true and "chunked, gzip" false.
                coding.chunked = equalsIgnoringAsciiCase(value, "chunked");
            });
        }
    }
    return coding;
}

} // namespace

std::optional<int> httpStatus(std::string_view answer) noexcept {
    // "HTTP/1.1 200" and what may follow it
    constexpr std::size_t codeAt = 9;
    constexpr std::size_t codeEnd = codeAt + 3;
    // The size test comes first because the fixed positions read after it, up to index 11, need at
    // least 12 bytes.
    if (answer.size() < codeEnd || !answer.starts_with("HTTP/") || !isDigit(answer[5]) ||
        answer[6] != '.' || !isDigit(answer[7]) || answer[8] != ' ') {
        return std::nullopt;
    }
    int status = 0;
    for (std::size_t i = codeAt; i < codeEnd; ++i) {
        if (!isDigit(answer[i])) {
            return std::nullopt;
        }
        status = status * 10 + (answer[i] - '0');
    }
    // A fourth digit, as in "HTTP/1.1 2000", makes the line malformed; ending right after the code
    // is accepted.
    if (answer.size() > codeEnd && answer[codeEnd] != ' ' && answer[codeEnd] != '\r' &&
        answer[codeEnd] != '\n') {
        return std::nullopt;
    }
    return status;
}

std::string printableStatusLine(std::string_view answer) {
    const std::string_view line = answer.substr(0, answer.find_first_of("\r\n"));
    // The limit counts bytes before escaping, so 200 of them can grow to 800 characters when each
    // becomes "\xNN".
    const std::string_view kept = line.substr(0, kStatusLineLimit);
    std::string out = escapedBytes(kept, HighBytes::escaped);
    if (kept.size() < line.size()) {
        out.append("...");
    }
    return out;
}

// The view points into `headers` and is valid only while that entry stays unchanged.
std::optional<std::string_view> HttpAnswer::header(std::string_view name) const noexcept {
    for (const HttpHeader& each : headers) {
        if (equalsIgnoringAsciiCase(each.name, name)) {
            return each.value;
        }
    }
    return std::nullopt;
}

void AnswerReader::append(std::string_view bytes) {
    const std::size_t taken = std::min(bytes.size(), room());
    m_bytes.append(bytes.substr(0, taken));
    while (m_at < m_bytes.size() || m_stage == Stage::complete || m_stage == Stage::badLength) {
        switch (m_stage) {
        case Stage::statusLine:
        case Stage::head:
        case Stage::chunkSize:
        case Stage::chunkEnd:
        case Stage::trailer: {
            // Without a line end the stage stays as it is, and the next append() resumes the same
            // line. The view points into m_bytes, which must not change before the line is
            // handled.
            const std::optional<std::string_view> line = nextLine();
            if (!line) {
                return;
            }
            if (m_stage == Stage::statusLine) {
                statusLine(*line);
            } else if (m_stage == Stage::head) {
                headLine(*line);
            } else if (m_stage == Stage::chunkSize) {
                chunkSize(*line);
            } else if (m_stage == Stage::chunkEnd) {
                m_stage = line->empty() ? Stage::chunkSize : Stage::badChunk;
            } else if (line->empty()) {
                // Trailer lines with text are read past without being added to the headers; only
                // the empty line completes the answer.
                m_stage = Stage::complete;
            }
            break;
        }
        case Stage::sizedBody:
        case Stage::chunkData:
            takeBody(true);
            break;
        case Stage::untilClose:
            takeBody(false);
            break;
        case Stage::badChunk:
        case Stage::unframed:
            // The bytes count as consumed but stay in m_bytes, so answer() still returns them.
            // Neither stage makes done() true, so reading goes on up to kAnswerLimit.
            m_at = m_bytes.size();
            return;
        case Stage::badLength:
        case Stage::complete:
            // what follows a whole answer is none of it, nor a body that no length frames
            m_bytes.resize(m_at);
            return;
        }
    }
}

bool AnswerReader::done() const noexcept {
    return m_stage == Stage::complete || m_stage == Stage::badLength ||
           m_bytes.size() >= kAnswerLimit;
}

std::size_t AnswerReader::room() const noexcept {
    return m_stage == Stage::complete || m_stage == Stage::badLength
               ? 0
               : kAnswerLimit - m_bytes.size();
}

GateAnswer AnswerReader::answer() const {
    GateAnswer answer{m_bytes, m_lastInterim, m_final, framing()};
    const std::string_view rest = std::string_view(m_bytes).substr(m_at);
    // a head cut by the end of what came is the head as far as it came
    if (answer.final && m_stage == Stage::head) {
        answer.final->head = m_bytes.substr(m_headStart);
    }
    // a status line whose line end never came, its code whole
    if (m_stage == Stage::statusLine) {
        // "HTTP/1.1 200 O" yields status 200 with those bytes as both status line and head, and
        // headCut. A code below 200 is left out, since a cut interim line is no final answer.
        const std::optional<int> status = httpStatus(rest);
        if (status && *status >= 200) {
            answer.final = HttpAnswer{*status, std::string(rest), std::string(rest), {}, {}};
            if (answer.framing != Framing::atLimit) {
                answer.framing = Framing::headCut;
            }
        }
    }
    return answer;
}

Framing AnswerReader::framing() const noexcept {
    // This comes before the limit test so that an answer ending exactly at kAnswerLimit is whole,
    // not atLimit.
    if (m_stage == Stage::complete) {
        return Framing::whole;
    }
    if (m_stage == Stage::badLength) {
        return Framing::invalidLength;
    }
    if (m_bytes.size() >= kAnswerLimit) {
        return Framing::atLimit;
    }
    switch (m_stage) {
    case Stage::head:
        // A head cut in an interim answer means that no final answer has begun, so it is not
        // reported as headCut.
        return m_interim ? Framing::untilClose : Framing::headCut;
    case Stage::sizedBody:
    case Stage::chunkSize:
    case Stage::chunkData:
    case Stage::chunkEnd:
    case Stage::trailer:
    case Stage::badChunk:
        return Framing::bodyCut;
    case Stage::statusLine: // one cut after its code is taken apart by answer()
    case Stage::untilClose:
    case Stage::unframed:
    case Stage::badLength:
    case Stage::complete:
        break;
    }
    return Framing::untilClose;
}

std::optional<std::string_view> AnswerReader::nextLine() {
    // Bytes already searched are not scanned again: after 40 bytes without a line end the next
    // search starts at 40. The maximum is needed because m_at may have moved past an older
    // m_searchedTo.
    const std::size_t end = m_bytes.find('\n', std::max(m_at, m_searchedTo));
    if (end == std::string::npos) {
        m_searchedTo = m_bytes.size();
        return std::nullopt;
    }
    std::string_view line = std::string_view(m_bytes).substr(m_at, end - m_at);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    m_at = end + 1;
    return line;
}

void AnswerReader::statusLine(std::string_view line) {
    const std::optional<int> status = httpStatus(line);
    if (!status || *status < 100) {
        m_stage = Stage::unframed;
        return;
    }
    m_interim = *status < 200;
    if (m_interim) {
        m_lastInterim = line;
    } else {
        m_final = HttpAnswer{*status, std::string(line), {}, {}, {}};
    }
    m_stage = Stage::head;
}

void AnswerReader::headLine(std::string_view line) {
    if (line.empty()) {
        headEnded();
        return;
    }
    // Header lines of an interim answer are dropped. Returning here also keeps m_final, which is
    // still empty then, from being dereferenced below.
    if (m_interim) {
        return;
    }
    std::vector<HttpHeader>& headers = m_final->headers;
    // an obsolete folded line continues the value before it (RFC 9112, 5.2)
    if (isBlank(line.front())) {
        // "X: a" followed by " b" gives the value "a b"; a folded line before any header has
        // nothing to continue and is dropped.
        if (!headers.empty()) {
            headers.back().value.append(1, ' ').append(trimmed(line));
        }
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) {
        headers.push_back(
            {std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1)))});
    }
}

void AnswerReader::headEnded() {
    if (m_interim) {
        m_headStart = m_at;
        m_stage = Stage::statusLine;
        return;
    }
    HttpAnswer& answer = *m_final;
    answer.head = m_bytes.substr(m_headStart, m_at - m_headStart);
    const Coding coding = transferCoding(answer);
    // a Transfer-Encoding overrides any Content-Length (RFC 9112, 6.3)
    const Length length = coding.given ? Length() : contentLength(answer);
    // A length of 0 must complete here: a sized body advances only when further bytes come, and
    // none are due. The statuses 204 and 304 carry no body whatever their headers say.
    if (answer.status == 204 || answer.status == 304 ||
        (length.given && length.valid && length.bytes == 0)) {
        m_stage = Stage::complete;
    } else if (coding.chunked) {
        m_stage = Stage::chunkSize;
    } else if (!length.valid) {
        m_stage = Stage::badLength;
    } else if (length.given) {
        m_left = length.bytes;
        m_stage = Stage::sizedBody;
    } else {
        // A Transfer-Encoding whose last coding is not chunked ends here too, since its length
        // cannot be told from the head.
        m_stage = Stage::untilClose;
    }
}

void AnswerReader::chunkSize(std::string_view line) {
    // Anything after ";" is a chunk extension and is ignored: "1A;x=1" leaves "1A", hexadecimal
    // for 26 bytes.
    const std::string_view digits = trimmed(line.substr(0, line.find(';')));
    std::size_t size = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        m_stage = Stage::badChunk;
    } else if (size == 0) {
        m_stage = Stage::trailer;
    } else {
        m_left = size;
        m_stage = Stage::chunkData;
    }
}

void AnswerReader::takeBody(bool counted) {
    const std::size_t available = m_bytes.size() - m_at;
    const std::size_t taken = counted ? std::min(m_left, available) : available;
    m_final->body.append(m_bytes, m_at, taken);
    m_at += taken;
    if (!counted) {
        return;
    }
    // With 10 bytes left and 4 available, 4 go to the body and 6 stay due for the next append().
    // At 0 a sized body is complete, while a chunk still needs its line end.
    m_left -= taken;
    if (m_left == 0) {
        m_stage = m_stage == Stage::sizedBody ? Stage::complete : Stage::chunkEnd;
    }
}

} // namespace telvoro
