/*
 * Turns a gate's record into the plain values its delivery needs, and words the reason why an
 * answer key cannot be used. deliveryTerms() first runs answerKeyError() over the answer keys and
 * throws on the first message, so the parsing after it meets accepted or empty values. The
 * expected reply text is kept as Windows-1251 bytes and, through inGateEncoding(), also in the
 * gate's own encoding. Error messages and the JSON rules are converted to UTF-8.
 */
#include "answer/DeliveryTerms.h"

#include "catalogue/CatalogueDirectory.h"
#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace telvoro {
namespace {

// The socket may run when the working directory has changed; the path must not.
[[nodiscard]] std::string absolutePath(std::string path) {
    // An empty path stands for no file, so it stays empty instead of being tied to the working
    // directory.
    if (path.empty() || std::filesystem::path(path).is_absolute()) {
        return path;
    }
    return std::filesystem::absolute(path).string();
}

// `text` as composition writes the message text for `encoding`, or empty where that is the
// catalogue's own Windows-1251 or no encoding composition knows.
[[nodiscard]] std::string inGateEncoding(std::string_view encoding, std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (namesUtf8(encoding)) {
        return fromWindows1251(text);
    }
    const std::optional<TCodePage> page = codePageNamed(encoding);
    // Text in CP1251 would repeat the bytes already kept in replyString, so there is no second
    // form to look for.
    if (!page || *page == TCodePage::CP1251) {
        return {};
    }
    TCyrCoder coder;
    coder.Source = TCodePage::CP1251;
    coder.Target = *page;
    coder.SetText(text);
    coder.Convert();
    return coder.GetText();
}

[[nodiscard]] std::string keyPrefix(const Gateway& gate, std::string_view key,
                                    std::string_view value) {
    std::string prefix = "Gate ";
    return prefix.append(fromWindows1251(gate.name.view()))
        .append(": ")
        .append(key)
        .append(1, '=')
        .append(fromWindows1251(value));
}

} // namespace

std::optional<std::string> answerKeyError(const Gateway& gate, std::string_view key) {
    if (key == "okstatus") {
        const std::string_view value = gate.okstatus.view();
        // The parsed list is dropped here, since only its success counts; deliveryTerms() parses
        // the value again to keep it.
        if (value.empty() || parseStatusList(value)) {
            return std::nullopt;
        }
        return keyPrefix(gate, key, value) + " is no list of HTTP statuses such as 200-202,204";
    }
    if (key == "replyjson") {
        const std::string_view value = gate.replyjson.view();
        if (value.empty()) {
            return std::nullopt;
        }
        const std::optional<ReplyJson> rule = splitReplyJson(value);
        if (!rule) {
            return keyPrefix(gate, key, value) + " is not POINTER=VALUE";
        }
        // The split alone is not enough: "status=ok" has the shape POINTER=VALUE, but its pointer
        // "status" does not begin with "/" and is refused here.
        const auto error = jsonPointerError(std::string(rule->pointer));
        if (!error) {
            return std::nullopt;
        }
        return keyPrefix(gate, key, value) + ": its pointer " + *error;
    }
    if (key == "messageid") {
        const std::string_view value = gate.messageid.view();
        const auto error = value.empty() ? std::nullopt : jsonPointerError(std::string(value));
        if (!error) {
            return std::nullopt;
        }
        return keyPrefix(gate, key, value) + " is no JSON pointer: it " + *error;
    }
    return std::nullopt;
}

DeliveryTerms deliveryTerms(const Gateway& gate, std::string_view catalogueDirectory) {
    // With several bad keys the order of this list decides which one is reported: okstatus before
    // replyjson before messageid.
    for (const std::string_view key : {"okstatus", "replyjson", "messageid"}) {
        if (auto error = answerKeyError(gate, key)) {
            throw std::runtime_error(std::move(*error));
        }
    }
    const std::string_view reply = gate.replystring.view();
    std::optional<JsonRule> replyJson;
    // A value that does not split has thrown above, so a failed split here means an empty
    // replyjson, and the rule stays nullopt.
    if (const auto rule = splitReplyJson(gate.replyjson.view())) {
        replyJson = JsonRule{fromWindows1251(rule->pointer), fromWindows1251(rule->value)};
    }
    std::optional<std::string> messageIdPointer;
    // An empty string is itself a valid JSON pointer, naming the whole document, so an unset key
    // has to become nullopt and not an empty pointer.
    if (!gate.messageid.empty()) {
        messageIdPointer = fromWindows1251(gate.messageid.view());
    }
    // Only an empty okstatus can still fail to parse here; value_or() turns it into the empty
    // list, which stands for every 2xx.
    return DeliveryTerms{
        .gateName = std::string(gate.name.view()),
        .tls = gate.tls.on(),
        .caFile = absolutePath(catalogueValuePath(catalogueDirectory, gate.cafile.view())),
        .timeoutSeconds = gate.timeout,
        .replyString = std::string(reply),
        .encodedReplyString = inGateEncoding(gate.encoding.view(), reply),
        .okStatuses = parseStatusList(gate.okstatus.view()).value_or(std::vector<StatusRange>{}),
        .replyJson = std::move(replyJson),
        .messageIdPointer = std::move(messageIdPointer),
        .secretForms = {},
        .requestPath = {},
        .tag = 0,
        .reportTokenHash = {},
        .keepsAnswer = false,
    };
}

} // namespace telvoro
