#include "cli/GateValueRules.h"

#include "answer/AnswerKeys.h"
#include "answer/DeliveryTerms.h"
#include "answer/HostAddress.h"
#include "base/TextBytes.h"
#include "catalogue/CatalogueDirectory.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/IniWriter.h"
#include "catalogue/ValueRules.h"
#include "cli/Commands.h"
#include "cli/FindingWords.h"
#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/GateNumber.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/GateTemplate.h"
#include "dispatch/MessageLength.h"
#include "dispatch/RequestComposer.h"
#include "numbers/PhoneNumber.h"
#include "report/ReportTerms.h"
#include "tls/CaFile.h"
#include "tls/TlsSession.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace telvoro::cli {
namespace {

using namespace schema;

// The first line of the request that composition makes for `gate`, as the gate would get it.
std::string requestLine(const Gateway& gate) {
    try {
        TCyrCoder coder = sendConverter();
        const std::string request = composeRequest(gate, MessageValues{}, coder, FormEncoder{});
        return request.substr(0, request.find("\r\n"));
    } catch (const std::runtime_error&) {
        return std::string(gate.method.view()) + " " + std::string(gate.path.view()) + " HTTP/1.0";
    }
}

// -- the values of a gate that cannot work where they are sent, rule by rule, judged by the
// code that decides them; nullopt when the value keeps the rule. The rules that a value
// keeps by itself are catalogue/ValueRules.h's.

std::optional<std::string> emptyValue(std::string_view value, const Gateway& gate,
                                      bool requestWord) {
    if (!value.empty()) {
        return std::nullopt;
    }
    // The same rule covers two kinds of value. One that is a word of the request line spoils that
    // line when empty, so the line is quoted; for any other the send fails, and its message is
    // quoted.
    if (requestWord) {
        return "empty: the request line reads " + inQuotes(requestLine(gate)) +
               ", which no server takes";
    }
    return "empty: every send through this gate fails with " + inQuotes(kNoAddressMessage);
}

std::optional<std::string> spaceIn(std::string_view value, const Gateway& gate) {
    if (value.find(' ') == std::string_view::npos) {
        return std::nullopt;
    }
    // A request line is three words parted by spaces, so a space inside one adds a word: method
    // GET with path "/a b" gives "GET /a b HTTP/1.0".
    return "holds a space: the request line reads " + inQuotes(requestLine(gate)) +
           ", which no server takes";
}

// Composition is what decides which names an `encoding` may be.
std::optional<std::string> codePageOf(std::string_view value, const Gateway& gate) {
    // the gate's other values have rules of their own
    Gateway encodingAlone;
    encodingAlone.name = gate.name;
    encodingAlone.encoding = gate.encoding;
    try {
        TCyrCoder coder = sendConverter();
        (void)composeRequest(encodingAlone, MessageValues{}, coder, FormEncoder{});
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return inQuotes(value) + " is none of " + offeredEncodingNames(", ") +
               ": a send through this gate fails with " + inQuotes(error.what());
    }
}

// The count of a message decides which names a `coding` may be.
std::optional<std::string> smsCodingOf(std::string_view value) {
    if (codingRuleNamed(value)) {
        return std::nullopt;
    }
    return inQuotes(value) +
           " is none of auto, gsm7, ucs2, 8bit: messages through this gate are counted as for auto";
}

// The reading of numbers decides which regions there are.
std::optional<std::string> unknownRegion(std::string_view value) {
    if (value.empty() || isKnownRegion(fromWindows1251(value))) {
        return std::nullopt;
    }
    return inQuotes(value) +
           " is no region that numbers are read in, such as RU: only a number written with + "
           "can be read";
}

// The number of a send decides which forms a `numberformat` may name.
std::optional<std::string> numberFormatOf(std::string_view value, const Gateway& gate) {
    try {
        (void)gateNumber(gate, "+79011234567");
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return inQuotes(value) +
               " is none of asis, e164, international, national: every send through this gate "
               "fails with " +
               inQuotes(toWindows1251(error.what()));
    }
}

// A file of authorities as a TLS send reads it: by the same rule, on the open descriptor and
// without blocking, so that a FIFO cannot hang the check either, then parsed by the TLS
// library. A file that the rule or the system refuses, or that holds no certificate, is
// reported; one that the library could not be loaded to parse, not.
std::optional<std::string> unusableAuthorities(std::string_view value, const Gateway& gate,
                                               std::string_view directory) {
    // No file is named, so there is nothing to read.
    if (value.empty()) {
        return std::nullopt;
    }
    // a finding's text is Windows-1251, as the catalogue's; the path and the system's and the
    // library's words are UTF-8
    const std::string file = deliveryTerms(gate, directory).caFile;
    // Only this quoted copy is converted. The path in file stays UTF-8, because it is what the
    // file is opened by.
    const std::string quoted = inQuotes(toWindows1251(file));
    std::string authorities;
    try {
        authorities = readCaFile(file);
    } catch (const CaFileError& error) {
        return quoted + " is " + error.found() + ": a TLS send through this gate fails with " +
               inQuotes(toWindows1251(error.what()));
    } catch (const AuthoritiesError& error) {
        return quoted + " cannot be read: " + toWindows1251(error.reason());
    }
    // The session is dropped at once; opening it is what makes the TLS library parse the bytes
    // read above.
    try {
        (void)openTlsSession(file, authorities);
    } catch (const AuthoritiesError& error) {
        return quoted + " holds no certificate: " + toWindows1251(error.reason());
    } catch (const TlsError&) {
        // the library made no context to parse it with: a TLS send would say so, of every
        // gate alike
    }
    return std::nullopt;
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

// `what`, and the message that a send through the gate then fails with, quoted.
std::string failsWith(std::string_view what, const std::string& message) {
    // The two arguments differ in encoding: what is already Windows-1251 and is taken as it is,
    // while message is UTF-8 and is converted here. Passing Windows-1251 text as message would
    // convert it twice.
    return std::string(what) + ": every send through this gate fails with " +
           inQuotes(toWindows1251(message));
}

// Gives UTF-8, unlike the gate's stored name, because the result becomes part of a message that
// failsWith() converts back.
std::string gatePrefix(const Gateway& gate) {
    return "Gate " + fromWindows1251(gate.name.view()) + ": ";
}

std::optional<std::string> strangeIn(std::string_view value, TemplatePlace place) {
    const auto strange = strangePlaceholders(value, place);
    if (strange.empty()) {
        return std::nullopt;
    }
    // Only the first strange placeholder is named, so a value with two of them shows the second
    // once the first is gone.
    return "holds " + std::string(strange.front()) +
           ", which is no placeholder here: it goes out as it stands";
}

std::optional<std::string> notAHeaderLine(const Gateway& gate, std::string_view key,
                                          std::string_view value) {
    if (isHeaderLine(value)) {
        return std::nullopt;
    }
    return failsWith("is not Name: value without control bytes",
                     gatePrefix(gate) + std::string(key) + " is not a header line");
}

std::optional<std::string> notABodyFormat(const Gateway& gate, std::string_view value) {
    // Letter case does not matter here, so "JSON" passes as "json" does.
    for (const std::string_view format : {"form", "json", "xml"}) {
        if (equalsIgnoringAsciiCase(value, format)) {
            return std::nullopt;
        }
    }
    // The value goes in twice: as stored in the first part, and converted to UTF-8 in the message,
    // which failsWith() turns back into Windows-1251.
    return failsWith(inQuotes(value) + " is none of form, json, xml",
                     gatePrefix(gate) + "bodyformat=" + fromWindows1251(value) +
                         " is none of form, json, xml");
}

std::optional<std::string> notASecretPlace(std::string_view value, std::string_view directory) {
    const SecretPlace place = secretPlace(value);
    // never quoted: it may be the secret itself
    if (place.kind == SecretPlace::Kind::invalid) {
        return std::string(kNoSecretPlace);
    }
    if (place.kind != SecretPlace::Kind::file) {
        return std::nullopt;
    }
    try {
        (void)fileSecret(catalogueValuePath(directory, place.where));
        return std::nullopt;
    } catch (const std::runtime_error& error) {
        return toWindows1251(error.what());
    }
}

// The send refuses an answer key that no answer can be judged by (answerKeyError); check
// says why in its own words, then quotes the send's.
std::optional<std::string> notAStatusList(const Gateway& gate, std::string_view value) {
    // answerKeyError() takes the value from the gate by the key's name; the value parameter serves
    // only for quoting.
    const auto error = answerKeyError(gate, "okstatus");
    if (!error) {
        return std::nullopt;
    }
    return failsWith(inQuotes(value) + " is no list of HTTP statuses such as 200-202,204", *error);
}

std::optional<std::string> notAPointer(const Gateway& gate, std::string_view key,
                                       std::string_view value) {
    const auto error = key == "messageid" ? answerKeyError(gate, key) : reportKeyError(gate, key);
    if (!error) {
        return std::nullopt;
    }
    if (key != "messageid") {
        return inQuotes(value) + " is no JSON pointer: it " +
               *jsonPointerError(std::string(value)) + ": no report through this gate is read";
    }
    return failsWith(inQuotes(value) + " is no JSON pointer: it " +
                         *jsonPointerError(std::string(value)),
                     *error);
}

// A callback's field: a form field's name, or a JSON pointer after its "/".
std::optional<std::string> notAReportField(const Gateway& gate, std::string_view value) {
    if (value.starts_with('/')) {
        return notAPointer(gate, "reportfield", value);
    }
    return formSeparatorIn(value);
}

std::optional<std::string> notAReplyJson(const Gateway& gate, std::string_view value) {
    const auto error = answerKeyError(gate, "replyjson");
    if (!error) {
        return std::nullopt;
    }
    // A refused replyjson has one of two causes. If the value does not split into pointer and
    // value, its form is wrong; if it does, the pointer is taken to be at fault, and
    // jsonPointerError() must then have an error to give.
    const auto rule = splitReplyJson(value);
    if (!rule) {
        return failsWith(inQuotes(value) + " is not POINTER=VALUE", *error);
    }
    return failsWith("the pointer " + inQuotes(rule->pointer) + " " +
                         *jsonPointerError(std::string(rule->pointer)),
                     *error);
}

// Whether `text` is nothing but placeholders of a template.
bool onlyPlaceholders(std::string_view text) {
    // With no values given, each placeholder expands to nothing, so rest keeps just the literal
    // text. A lone placeholder leaves it empty, "x" before a placeholder leaves "x", and an empty
    // text counts as only placeholders.
    std::string rest;
    std::vector<ByteRange> ignored;
    expandTemplate(text, TemplatePlace::header, Escaping::none, PlaceholderValues{}, rest, ignored);
    return rest.empty();
}

// The report keys that need others: polling needs the id that messageid finds, and a state
// that both lists hold counts as delivered.
void checkReportsTogether(const Gateway& gate, const ValueReport& report) {
    // the status request line, as the gate would get it for the id 17
    const auto statusLine = [&] {
        std::string line = std::string(gate.statusmethod.view()) + " " +
                           std::string(gate.statuspath.view()) + " HTTP/1.0";
        try {
            CatalogueSecrets none("", [](const Gateway&) { return std::optional<std::string>(); });
            const Delivery status = composeStatusDelivery(gate, "17", "", "", none);
            line = status.bytes.substr(0, status.bytes.find("\r\n"));
        } catch (const std::exception&) {
        }
        return line;
    };
    for (const auto& [key, value] : {std::pair{"statusmethod", gate.statusmethod.view()},
                                     std::pair{"statuspath", gate.statuspath.view()}}) {
        if (gate.statuspath.empty()) {
            break;
        }
        if (value.empty() || value.find(' ') != std::string_view::npos) {
            report(key, std::string(value.empty() ? "empty" : "holds a space") +
                            ": the status request line reads " + inQuotes(statusLine()) +
                            ", which no server takes");
        }
    }
    if (!gate.statuspath.empty() && gate.messageid.empty()) {
        report("statuspath",
               "set without messageid: no answer gives the id that the status request names, "
               "so the gate is never polled");
    }
    const std::vector<std::string> delivered = stateList(gate.statusdelivered.view());
    for (const std::string& state : stateList(gate.statusfailed.view())) {
        if (std::ranges::any_of(delivered, [&](const std::string& listed) {
                return equalsIgnoringAsciiCase(listed, state);
            })) {
            report("statusfailed", "holds " + inQuotes(state) +
                                       ", which statusdelivered holds too: it counts as delivered");
        }
    }
}

// The rules that tie one key to others.
void checkTogether(const Gateway& gate, const ValueReport& report) {
    const std::string_view format = gate.bodyformat.view();
    const bool json = equalsIgnoringAsciiCase(format, "json");
    if (json && !namesUtf8(gate.encoding.view())) {
        report("bodyformat", failsWith("json with encoding=" + std::string(gate.encoding.view()) +
                                           ", though JSON is UTF-8",
                                       gatePrefix(gate) + "bodyformat=json needs encoding=UTF8"));
    }
    if ((json || equalsIgnoringAsciiCase(format, "xml")) && gate.body.empty()) {
        report("bodyformat", inQuotes(format) +
                                 " without a body: the form goes out, and nothing is escaped "
                                 "as " +
                                 std::string(format));
    }
    if (!gate.body.empty() && equalsIgnoringAsciiCase(gate.method.view(), "GET")) {
        report("body", failsWith("set with method=GET",
                                 gatePrefix(gate) + "body with method=GET: a GET sends no body"));
    }
    // a template that names an account or a secret which the gate lacks
    const auto uses = [&](std::string_view key, std::string_view value, TemplatePlace place) {
        const auto missing = [&](std::string_view name, std::string_view needed) {
            if (isPlaceholder(name, place) && usesPlaceholder(value, name)) {
                report(key, "uses {" + std::string(name) + "}, but " + std::string(needed) +
                                " is empty");
            }
        };
        if (gate.user.empty()) {
            missing("user", "user");
            missing("basic", "user");
        }
        if (gate.secret.empty()) {
            missing("secret", "secret");
            missing("basic", "secret");
        }
    };
    uses("path", gate.path.view(), TemplatePlace::path);
    uses("body", gate.body.view(), TemplatePlace::body);
    uses("statuspath", gate.statuspath.view(), TemplatePlace::statusPath);
    checkReportsTogether(gate, report);
    const auto headers = gate.headersInUse();
    for (std::size_t n = 1; n <= headers.size(); ++n) {
        uses(kHeaderKeys[n].text(), headers[n - 1].view(), TemplatePlace::header);
    }
}

// The rules of each key of a gate, as the schema gives them, applied to its value.
class ValueCheck {
public:
    // Keeps references to the gate and the callback and a view of the directory, so the object
    // must not outlive the call it is made for.
    ValueCheck(const Gateway& gate, std::string_view directory, const ValueReport& report)
        : m_gate(gate), m_directory(directory), m_report(report) {}

    // forEachKey() passes entries of different types, and overload resolution picks the operator
    // for each. A new kind of entry in the schema needs an overload here to compile.
    template <std::size_t Width>
    void operator()(const Text<Gateway, Width>& key) const {
        text(key.key.text(), (m_gate.*key.field).view(), key.rules);
    }
    template <std::size_t Width, std::size_t SourceWidth>
    void operator()(const TextOrField<Gateway, Width, SourceWidth>& key) const {
        text(key.key.text(), (m_gate.*key.field).view(), key.rules);
    }
    // Integers have no rule to keep here; the empty overload is there so that the walk accepts
    // them.
    void operator()(const Integer<Gateway>&) const {}
    void operator()(const OnOff<Gateway>& key) const {
        report(key.key.text(), notASwitch(m_gate, key.key.text(), m_gate.*key.field));
    }
    void operator()(const Port<Gateway>& key) const {
        report(key.key.text(), portZero(m_gate.*key.field));
    }
    template <std::size_t Width, std::size_t Capacity>
    void operator()(const NumberedList<Gateway, Width, Capacity>& list) const {
        const auto& entries = m_gate.*list.entries;
        // The count can be negative or above the capacity. Clamping comes before the cast, since
        // -3 cast to std::size_t would be a huge number. With a capacity of 5, -3 gives 0 and 9
        // gives 5.
        const auto count = static_cast<std::size_t>(
            std::clamp<std::int32_t>(m_gate.*list.count, 0, static_cast<std::int32_t>(Capacity)));
        for (std::size_t n = 1; n <= count; ++n) {
            const std::string_view key = (*list.keys)[n].text();
            const std::string_view value = entries[n - 1].view();
            if (hasRule(list.entryRules, ValueRule::headerLine)) {
                report(key, notAHeaderLine(m_gate, key, value));
            }
            // List entries are header lines, so their placeholders are judged by the header's set
            // and not by the body's as in text().
            if (hasRule(list.entryRules, ValueRule::placeholders)) {
                report(key, strangeIn(value, TemplatePlace::header));
            }
        }
    }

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
        if (hasRule(rules, ValueRule::capitals)) {
            report(key, smallLetterIn(value));
        }
        if (hasRule(rules, ValueRule::smsCoding)) {
            report(key, smsCodingOf(value));
        }
        if (hasRule(rules, ValueRule::region)) {
            report(key, unknownRegion(value));
        }
        if (hasRule(rules, ValueRule::numberFormat)) {
            report(key, numberFormatOf(value, m_gate));
        }
        if (hasRule(rules, ValueRule::readableFile)) {
            report(key, unusableAuthorities(value, m_gate, m_directory));
        }
        // path and body know the same placeholders
        if (hasRule(rules, ValueRule::placeholders)) {
            report(key, strangeIn(value, TemplatePlace::body));
        }
        if (hasRule(rules, ValueRule::statusPlaceholders)) {
            report(key, strangeIn(value, TemplatePlace::statusPath));
        }
        if (hasRule(rules, ValueRule::suffixPlaceholders)) {
            report(key, strangeIn(value, TemplatePlace::reportSuffix));
        }
        if (hasRule(rules, ValueRule::reportField)) {
            report(key, notAReportField(m_gate, value));
        }
        if (hasRule(rules, ValueRule::bodyFormat)) {
            report(key, notABodyFormat(m_gate, value));
        }
        if (hasRule(rules, ValueRule::secretPlace)) {
            report(key, notASecretPlace(value, m_directory));
        }
        if (hasRule(rules, ValueRule::statusList)) {
            report(key, notAStatusList(m_gate, value));
        }
        if (hasRule(rules, ValueRule::replyJson)) {
            report(key, notAReplyJson(m_gate, value));
        }
        if (hasRule(rules, ValueRule::jsonPointer)) {
            report(key, notAPointer(m_gate, key, value));
        }
        if (hasRule(rules, ValueRule::price)) {
            report(key, notAPrice(value));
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
    // The rules of single keys run first, so their findings reach the callback ahead of those that
    // tie keys together.
    forEachKey<Gateway>(ValueCheck(gate, directory, report));
    checkTogether(gate, report);
}

bool holdsCredential(std::string_view value) {
    // The marks must stay in small letters, because they are looked for in the folded copy.
    constexpr std::array kMarks{"password=", "passwd=", "psw=", "api_key=", "apikey=", "token="};
    std::string folded(value);
    // Folding replaces bytes one for one and leaves those outside A to Z alone, so an offset found
    // in folded is valid in value too.
    std::ranges::transform(folded, folded.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    for (const std::string_view mark : kMarks) {
        // The search goes on after each hit, so a first mark followed by a placeholder does not
        // hide a later one with a literal credential.
        for (std::size_t at = folded.find(mark); at != std::string::npos;
             at = folded.find(mark, at + 1)) {
            const std::string_view rest = value.substr(at + mark.size());
            // The credential runs to the next delimiter or to the end of the value. In
            // "Token=Ab1&x=2" the mark is at 0 and 6 long, the rest is "Ab1&x=2" and the
            // credential "Ab1". An empty one does not count.
            const std::string_view credential = rest.substr(0, rest.find_first_of("&;\"' \t<"));
            if (!onlyPlaceholders(credential)) {
                return true;
            }
        }
    }
    // 14 is the length of "authorization:" with its colon. Such a header counts as a credential
    // unless it uses {secret} or {basic}, whatever else it holds.
    const bool authorization =
        value.size() >= 14 && equalsIgnoringAsciiCase(value.substr(0, 14), "authorization:");
    return authorization && !usesPlaceholder(value, "secret") && !usesPlaceholder(value, "basic");
}

bool sendsSecretInTheClear(const Gateway& gate) {
    return needsSecret(gate) && !gate.tls.on() && !gate.tls.invalid() && !gate.host.empty() &&
           !isLoopbackHost(gate.host.view());
}

void checkCredentials(const Gateway& gate, const ValueReport& report) {
    forEachKey<Gateway>([&](const auto& entry) {
        // The entries differ in type, so the branch is chosen at compile time by what they offer:
        // a list has entries, a text field has view(). An entry with neither, such as a port, is
        // passed over.
        if constexpr (requires { entry.entries; }) {
            const auto& lines = gate.*entry.entries;
            // Only the entries in use are searched. The count is clamped before the cast, as it
            // may be negative or larger than the list.
            const auto count = static_cast<std::size_t>(std::clamp<std::int32_t>(
                gate.*entry.count, 0, static_cast<std::int32_t>(lines.size())));
            for (std::size_t n = 1; n <= count; ++n) {
                if (holdsCredential(lines[n - 1].view())) {
                    // The text is left empty and only the key is passed, so the credential itself
                    // does not reach the callback.
                    report((*entry.keys)[n].text(), {});
                }
            }
        } else if constexpr (requires { (gate.*entry.field).view(); }) {
            if (holdsCredential((gate.*entry.field).view())) {
                report(entry.key.text(), {});
            }
        }
    });
}

} // namespace telvoro::cli
