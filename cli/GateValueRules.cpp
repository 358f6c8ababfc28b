#include "cli/GateValueRules.h"

#include "catalogue/CatalogueDirectory.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/IniWriter.h"
#include "cli/Commands.h"
#include "cli/FindingWords.h"
#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/TextBytes.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/RequestComposer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace telvoro::cli {
namespace {

using namespace schema;

// The first line of the request that composition makes for `gate`, as the gate would get it.
std::string requestLine(const Gateway& gate) {
    try {
        TCyrCoder coder = sendConverter();
        const std::string request = composeRequest(gate, WindowValues{}, coder, FormEncoder{});
        return request.substr(0, request.find("\r\n"));
    } catch (const std::runtime_error&) {
        return std::string(gate.method.view()) + " " + std::string(gate.path.view()) + " HTTP/1.0";
    }
}

// Why the file at `path` cannot be read; nullopt when it can.
std::optional<std::string> whyUnreadable(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) {
        return std::strerror(errno);
    }
    char byte = 0;
    if (std::fread(&byte, 1, 1, file.get()) == 0 && std::ferror(file.get())) {
        return std::strerror(errno);
    }
    return std::nullopt;
}

// -- the values of a gate that cannot work where they are sent, rule by rule; nullopt when
// the value keeps the rule

std::optional<std::string> emptyValue(std::string_view value, const Gateway& gate,
                                      bool requestWord) {
    if (!value.empty()) {
        return std::nullopt;
    }
    if (requestWord) {
        return "empty: the request line reads " + inQuotes(requestLine(gate)) +
               ", which no server takes";
    }
    return "empty: every send through this gate fails with \"No address specified\"";
}

std::optional<std::string> spaceIn(std::string_view value, const Gateway& gate) {
    if (value.find(' ') == std::string_view::npos) {
        return std::nullopt;
    }
    return "holds a space: the request line reads " + inQuotes(requestLine(gate)) +
           ", which no server takes";
}

std::optional<std::string> controlByteIn(std::string_view value) {
    const auto control = std::ranges::find_if(value, isControlByte);
    if (control == value.end()) {
        return std::nullopt;
    }
    // as it is: the line that holds the finding escapes it
    return "holds the control byte " + std::string(1, *control) +
           ", which breaks the request it goes into";
}

std::optional<std::string> formSeparatorIn(std::string_view value) {
    const auto separator = value.find_first_of("&=");
    if (separator == std::string_view::npos) {
        return std::nullopt;
    }
    return "holds " + inQuotes(value.substr(separator, 1)) +
           ", which the form takes for a separator: the gate never gets a field of this name";
}

// Composition is what decides which names an `encoding` may be.
std::optional<std::string> codePageOf(std::string_view value, const Gateway& gate) {
    // the gate's other values have rules of their own
    Gateway encodingAlone = gate;
    encodingAlone.tls = {};
    encodingAlone.hostheader = {};
    try {
        TCyrCoder coder = sendConverter();
        (void)composeRequest(encodingAlone, WindowValues{}, coder, FormEncoder{});
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return inQuotes(value) + " is none of " + offeredEncodingNames(", ") +
               ": a send through this gate fails with " + inQuotes(error.what());
    }
}

std::optional<std::string> unreadableFile(std::string_view value, std::string_view directory) {
    if (value.empty()) {
        return std::nullopt;
    }
    const std::string file = catalogueValuePath(directory, value);
    const auto reason = whyUnreadable(file);
    if (!reason) {
        return std::nullopt;
    }
    // a finding's text is Windows-1251, as the catalogue's; the path and the system's words
    // are UTF-8
    return inQuotes(toWindows1251(file)) + " cannot be read: " + toWindows1251(*reason);
}

// The send refuses the value in these words, which check quotes.
std::optional<std::string> notASwitch(const Gateway& gate, std::string_view key,
                                      const Switch& value) {
    if (!value.invalid()) {
        return std::nullopt;
    }
    return inQuotes(value.text.view()) +
           " is none of 0, 1, false, true, no, yes, off, on: every send through this gate fails "
           "with " +
           inQuotes(toWindows1251(invalidSwitchMessage(gate, key, value)));
}

// The rules of each key of a gate, as the schema gives them, applied to its value.
class ValueCheck {
public:
    ValueCheck(const Gateway& gate, std::string_view directory, const ValueReport& report)
        : m_gate(gate), m_directory(directory), m_report(report) {}

    template <std::size_t Width>
    void operator()(const Text<Gateway, Width>& key) const {
        text(key.key.text(), (m_gate.*key.field).view(), key.rules);
    }
    template <std::size_t Width, std::size_t SourceWidth>
    void operator()(const TextOrField<Gateway, Width, SourceWidth>& key) const {
        text(key.key.text(), (m_gate.*key.field).view(), key.rules);
    }
    void operator()(const Integer<Gateway>&) const {}
    void operator()(const OnOff<Gateway>& key) const {
        report(key.key.text(), notASwitch(m_gate, key.key.text(), m_gate.*key.field));
    }
    void operator()(const Port<Gateway>&) const {}

private:
    void text(std::string_view key, std::string_view value, ValueRule rules) const {
        const bool requestWord = hasRule(rules, ValueRule::noSpace);
        if (hasRule(rules, ValueRule::something)) {
            report(key, emptyValue(value, m_gate, requestWord));
        }
        if (requestWord) {
            report(key, spaceIn(value, m_gate));
        }
        if (hasRule(rules, ValueRule::noControl)) {
            report(key, controlByteIn(value));
        }
        if (hasRule(rules, ValueRule::noFormSeparator)) {
            report(key, formSeparatorIn(value));
        }
        if (hasRule(rules, ValueRule::codePage)) {
            report(key, codePageOf(value, m_gate));
        }
        if (hasRule(rules, ValueRule::readableFile)) {
            report(key, unreadableFile(value, m_directory));
        }
    }
    void report(std::string_view key, std::optional<std::string> text) const {
        if (text) {
            m_report(key, std::move(*text));
        }
    }

    const Gateway& m_gate;
    std::string_view m_directory;
    const ValueReport& m_report;
};

} // namespace

void checkGateValues(const Gateway& gate, std::string_view directory, const ValueReport& report) {
    forEachKey<Gateway>(ValueCheck(gate, directory, report));
}

} // namespace telvoro::cli
