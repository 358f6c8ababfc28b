/*
 * Answers each request for a gate's secret from a map, asking the wrapped source only on a miss
 * and replaying a remembered failure as a fresh exception.
 */
#include "batch/RunSecrets.h"

#include <stdexcept>

namespace telvoro {

std::string SecretsOfRun::secretOf(const Gateway& gate) {
    // two records of one name may keep their secrets in different places
    std::string key(gate.name.view());
    // The zero byte keeps "ab" with "c" apart from "a" with "bc".
    key.append(1, '\0').append(gate.secret.view());
    auto found = m_known.find(key);
    if (found == m_known.end()) {
        Known known;
        try {
            known = m_source.secretOf(gate);
        } catch (const std::runtime_error& error) {
            known = Failed{error.what()};
        }
        found = m_known.emplace(std::move(key), std::move(known)).first;
    }
    if (const auto* failed = std::get_if<Failed>(&found->second)) {
        throw std::runtime_error(failed->message);
    }
    return std::get<std::string>(found->second);
}

} // namespace telvoro
