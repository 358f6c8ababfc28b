#include "dispatch/OperatorDetection.h"

#include <cstddef>
#include <string_view>

namespace telvoro {
namespace {

[[nodiscard]] bool occursIn(std::string_view prefix, std::string_view number) noexcept {
    return !prefix.empty() && number.find(prefix) != std::string_view::npos;
}

// Writes the gate list in place and trims it when done, so that a keystroke which leaves the
// gates as they were, the usual case while typing, allocates nothing. Trimming also runs when
// adding a name fails, so the list then holds exactly the names added up to that point.
class GateListWriter {
public:
    explicit GateListWriter(std::vector<std::string>& list) noexcept : m_list(list) {}
    GateListWriter(const GateListWriter&) = delete;
    GateListWriter& operator=(const GateListWriter&) = delete;
    ~GateListWriter() { m_list.resize(m_written); }

    void add(std::string_view name) {
        if (m_written < m_list.size()) {
            m_list[m_written].assign(name);
        } else {
            m_list.emplace_back(name);
        }
        ++m_written;
    }
    [[nodiscard]] bool empty() const noexcept { return m_written == 0; }

private:
    std::vector<std::string>& m_list;
    std::size_t m_written = 0;
};

} // namespace

void detectOperator(const OperatorTable& operators, WindowValues& values) {
    const std::string_view number = values.phoneNumber;
    values.operatorName.clear();
    values.gateText.clear();
    GateListWriter list(values.gateList);

    if (!number.empty()) {
        for (const Operator& record : operators.inUse()) {
            for (const auto& prefix : record.prefixesInUse()) {
                if (!occursIn(prefix.view(), number)) {
                    continue;
                }
                values.operatorName.assign(record.name.view());
                for (const auto& gate : record.gatesInUse()) {
                    list.add(gate.view());
                }
            }
        }
    }

    if (!list.empty()) {
        values.gateText.assign(values.gateList.front());
    }
}

} // namespace telvoro
