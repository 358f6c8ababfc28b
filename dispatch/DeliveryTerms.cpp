#include "dispatch/DeliveryTerms.h"

#include "catalogue/CatalogueDirectory.h"
#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"

#include <filesystem>
#include <optional>

namespace telvoro {
namespace {

// The socket may run when the working directory has changed; the path must not.
[[nodiscard]] std::string absolutePath(std::string path) {
    // An empty path stays empty, since it stands for no extra authorities; made absolute, it would
    // name something.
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
    // UTF-8 has been dealt with above, so only single-code-page names get here. Windows-1251 gives
    // empty because the converted text would equal replyString byte for byte.
    const std::optional<TCodePage> page = codePageNamed(encoding);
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

} // namespace

DeliveryTerms deliveryTerms(const Gateway& gate, std::string_view catalogueDirectory) {
    const std::string_view reply = gate.replystring.view();
    return DeliveryTerms{
        .gateName = std::string(gate.name.view()),
        .tls = gate.tls.on(),
        .caFile = absolutePath(catalogueValuePath(catalogueDirectory, gate.cafile.view())),
        .timeoutSeconds = gate.timeout,
        .replyString = std::string(reply),
        .encodedReplyString = inGateEncoding(gate.encoding.view(), reply),
        .tag = 0,
    };
}

} // namespace telvoro
