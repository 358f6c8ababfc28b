#pragma once

#include "dispatch/GateSecrets.h"

#include <map>
#include <string>
#include <variant>

namespace telvoro {

// The secrets of a run: each gate's asked of `source` once, its failure too, so that a list of
// thousands reads the keyring, the environment or the file once a gate, and the plan that
// opens a run and the run ask once between them.
class SecretsOfRun final : public SecretSource {
public:
    explicit SecretsOfRun(SecretSource& source) : m_source(source) {}

    // What `source` gave or raised for a gate of the same name and secret= the first time.
    std::string secretOf(const Gateway& gate) override;

private:
    struct Failed {
        std::string message;
    };
    using Known = std::variant<std::string, Failed>;

    SecretSource& m_source;
    std::map<std::string, Known> m_known;
};

} // namespace telvoro
