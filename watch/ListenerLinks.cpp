#include "watch/ListenerLinks.h"

#include "report/ReportToken.h"

namespace telvoro {

ReportLink ListenerLinks::next() {
    ReportToken token = newReportToken();
    return {"http://" + m_advertised.text() + "/r/" + token.token, std::move(token.hash)};
}

} // namespace telvoro
