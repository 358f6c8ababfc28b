#pragma once

#include "dispatch/ReportLinks.h"
#include "watch/ListenAddress.h"

namespace telvoro {

// The links of a send's {reporturl} to the report listener at `advertised`: each
// "http://ADDR:PORT/r/TOKEN" with a new token (newReportToken), of which the link keeps the
// hash alone.
class ListenerLinks final : public ReportLinks {
public:
    explicit ListenerLinks(ListenAddress advertised) : m_advertised(std::move(advertised)) {}

    [[nodiscard]] ReportLink next() override;

private:
    ListenAddress m_advertised;
};

} // namespace telvoro
