#pragma once

#include <string>

namespace telvoro {

// The report listener's address for one attempt, as {reporturl} gives it before the gate's
// reportsuffix: "http://ADDR:PORT/r/TOKEN", and the SHA-256 of TOKEN in hexadecimal, which
// the record keeps in its place.
struct ReportLink {
    std::string url;
    std::string tokenHash;
};

// Where a send's {reporturl} leads: a new link for each attempt that asks for one.
class ReportLinks {
public:
    virtual ~ReportLinks() = default;
    // Raises std::runtime_error, with the words for the user, when no link can be made.
    [[nodiscard]] virtual ReportLink next() = 0;
};

} // namespace telvoro
