#include "cli/Commands.h"

#include "catalogue/CatalogueLoader.h"
#include "catalogue/IniWriter.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/MessageLength.h"
#include "dispatch/OperatorDetection.h"
#include "dispatch/RequestComposer.h"
#include "letters/TextOptions.h"
#include "watch/ListenerLinks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace telvoro::cli {
namespace {

// Line breaks as the memo gives them: every LF that no CR precedes becomes CR LF.
std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            out.push_back('\r');
        }
        out.push_back(text[i]);
    }
    return out;
}

// No gate takes a text anywhere near this long; reading stops here, so a text file that
// never ends (/dev/zero, a pipe left open) cannot grow without bound.
constexpr std::size_t kMaxTextBytes = 1 << 20;

[[noreturn]] void textTooLong() {
    throw std::runtime_error("text is longer than 1 MiB (1,048,576 bytes), more than any gate "
                             "takes");
}

constexpr const char* kStandardInput = "standard input";

// `expected`: the size the file gives itself, room for which is made at once; 0 for a
// stream of unknown length.
std::string readAll(std::FILE* file, const std::string& name, std::size_t expected = 0) {
    std::string bytes;
    bytes.reserve(std::min(expected, kMaxTextBytes));
    std::array<char, 1 << 16> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        if (bytes.size() + got > kMaxTextBytes) {
            textTooLong();
        }
        bytes.append(buffer.data(), got);
    }
    if (std::ferror(file)) {
        throw std::runtime_error("Can't read " + name + ": " + std::strerror(errno));
    }
    return bytes;
}

// The window's text never holds a zero byte, and the converter would end the text there:
// what went out would silently not be what the file holds.
std::string checkedText(std::string text) {
    if (text.size() > kMaxTextBytes) {
        textTooLong();
    }
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        throw std::runtime_error("text holds a zero byte at offset " + std::to_string(zero));
    }
    return text;
}

std::string readTextFile(const std::string& path) {
    if (path == "-") {
        return readAll(stdin, kStandardInput);
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               std::fclose);
    if (!file) {
        throw std::runtime_error("Can't read " + path + ": " + std::strerror(errno));
    }
    struct stat status {};
    const bool sized = ::fstat(::fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode);
    return readAll(file.get(), path, sized ? static_cast<std::size_t>(status.st_size) : 0);
}

// A text as it was given, before anything is done to it.
struct GivenText {
    std::string bytes;
    bool utf8 = true; // UTF-8; otherwise Windows-1251, as it stands
};

// A text file's bytes: one that starts with the UTF-8 byte-order mark, as an editor saves
// UTF-8, is UTF-8 and goes without the mark, as the catalogues are read; so is every file
// under --text-encoding UTF8. Any other is Windows-1251 as it stands, so that a script's
// bytes go out unchanged, and a warning goes to `warnings` when it looks like UTF-8 and no
// --text-encoding said so.
GivenText textFileText(std::string bytes, const Message& message,
                       std::vector<std::string>& warnings) {
    const std::string name = *message.textFile == "-" ? kStandardInput : *message.textFile;
    const bool marked = bytes.starts_with(kUtf8ByteOrderMark);
    if (marked || message.textEncoding == TextEncoding::utf8) {
        if (marked) {
            bytes.erase(0, kUtf8ByteOrderMark.size());
        }
        if (!isWellFormedUtf8(bytes)) {
            throw std::runtime_error(name + " is not UTF-8 text");
        }
        return {std::move(bytes), true};
    }
    if (!message.textEncoding && looksLikeUtf8(bytes)) {
        warnings.push_back(name + " looks like UTF-8; give --text-encoding UTF8");
    }
    return {std::move(bytes), false};
}

// The message's text as given: --text with its line breaks made CR LF, or the file's.
GivenText givenText(const Message& message, std::vector<std::string>& warnings) {
    if (message.text) {
        std::string text = withCrLf(*message.text);
        // named as the text goes out, in Windows-1251
        (void)checkedText(toWindows1251(text));
        return {std::move(text), true};
    }
    // a file's zero byte is named at its offset in the file, before any conversion
    return textFileText(checkedText(readTextFile(*message.textFile)), message, warnings);
}

// The text in Windows-1251 as `options` make it; without any, the bytes of old exactly.
std::string windows1251Text(const GivenText& text, TextOptions options) {
    if (!options.any()) {
        return text.utf8 ? toWindows1251(text.bytes) : text.bytes;
    }
    return toWindows1251(
        withTextOptions(text.utf8 ? text.bytes : fromWindows1251(text.bytes), options));
}

// "1 part", "5 parts"
std::string partsText(std::size_t parts) {
    return std::to_string(parts) + (parts == 1 ? " part" : " parts");
}

// Switches the terminal's echo off while it lives.
class EchoOff {
public:
    explicit EchoOff(int terminal) : m_terminal(terminal) {
        m_on = ::tcgetattr(m_terminal, &m_saved) == 0;
        if (m_on) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(m_terminal, TCSAFLUSH, &quiet);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    ~EchoOff() {
        if (m_on) {
            ::tcsetattr(m_terminal, TCSAFLUSH, &m_saved);
        }
    }

private:
    int m_terminal;
    termios m_saved{};
    bool m_on = false;
};

// What convert takes a name for: one of the converter's code pages, or UTF-8 (nullopt);
// nullopt outside for any other name.
std::optional<std::optional<TCodePage>> streamEncoding(std::string_view name) {
    if (const auto page = codePageNamed(name)) {
        return page;
    }
    if (namesUtf8(name)) {
        return std::optional<TCodePage>();
    }
    return std::nullopt;
}

// Bytes from one code page into another through the converter, which holds a text up to its
// first zero byte: they go through it in pieces between zero bytes, each zero as it is.
class PageConverter {
public:
    PageConverter(TCodePage from, TCodePage to) {
        m_coder.Source = from;
        m_coder.Target = to;
    }
    [[nodiscard]] std::string operator()(std::string_view bytes) {
        std::string out;
        for (;;) {
            const std::size_t zero = bytes.find('\0');
            m_coder.SetText(bytes.substr(0, zero));
            m_coder.Convert();
            out += m_coder.GetText();
            if (zero == std::string_view::npos) {
                return out;
            }
            out.push_back('\0');
            bytes.remove_prefix(zero + 1);
        }
    }

private:
    TCyrCoder m_coder;
};

// How much of `bytes` ends with a whole UTF-8 sequence: all but a sequence that its last
// bytes begin and do not finish, which waits for the next chunk of a stream.
std::size_t completeUtf8(std::string_view bytes) {
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (byte < 0x80) {
            break;
        }
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? bytes.size() - back : bytes.size();
        }
    }
    return bytes.size();
}

} // namespace

void showRecords(const Catalogue& catalogue, bool gates, std::ostream& out) {
    const auto show = [&](const auto& records) {
        for (const auto& record : records) {
            out << fromWindows1251(toIniText(record, IniTextBytes::controlsEscaped));
        }
    };
    if (gates) {
        show(catalogue.gateways.inUse());
    } else {
        show(catalogue.operators.inUse());
    }
}

void detectNumber(const Catalogue& catalogue, std::string_view number, std::string_view region,
                  std::ostream& out) {
    MessageValues values;
    values.phoneNumber = toWindows1251(number);
    const DetectionMatch match =
        detectOperator(catalogue.operators, values, {&catalogue.gateways, region});
    out << "operator:";
    if (!values.operatorName.empty()) {
        out << ' ' << fromWindows1251(values.operatorName);
    }
    out << '\n';
    for (const auto& gate : values.gateList) {
        out << "gate: " << fromWindows1251(gate) << '\n';
    }
    out << "matched:";
    if (match.form != MatchedForm::none) {
        out << ' ' << matchedFormName(match.form) << ' ' << fromWindows1251(match.number);
    }
    out << '\n';
}

MessageValues messageValues(const Message& message, std::vector<std::string>& warnings,
                            std::vector<TextWithout>* without) {
    MessageValues values;
    values.gateText = toWindows1251(message.gate);
    values.phoneNumber = toWindows1251(message.phone);
    const GivenText text = givenText(message, warnings);
    const TextOptions options{.latin = message.latin, .plain = message.plain};
    values.messageText = windows1251Text(text, options);
    values.russian = message.russian;
    values.flash = message.flash;
    if (without != nullptr && options.latin) {
        without->push_back({"--latin", windows1251Text(text, {.plain = options.plain})});
    }
    if (without != nullptr && options.plain) {
        without->push_back({"--plain", windows1251Text(text, {.latin = options.latin})});
    }
    return values;
}

std::unique_ptr<GatewayTable> withNumberOptions(const GatewayTable& gateways,
                                                const Message& message) {
    if (message.region.empty() && !message.checkNumbers) {
        return nullptr;
    }
    auto replaced = std::make_unique<GatewayTable>(gateways);
    for (Gateway& gate : replaced->records) {
        if (!message.region.empty()) {
            gate.region = message.region;
        }
        if (message.checkNumbers) {
            gate.numbercheck.state = Switch::State::on;
            gate.numbercheck.text = "";
        }
    }
    return replaced;
}

Composition composeRequests(const GatewayTable& gateways, const MessageValues& values,
                            SecretSource& secrets) {
    TCyrCoder coder = sendConverter();
    ListenerLinks links(defaultListenAddress());
    // the terms go nowhere, and no path of theirs is read
    return composeDeliveries(gateways, values, coder, FormEncoder{}, {}, secrets, &links);
}

std::string readSecret(std::string_view gate) {
    std::string secret;
    if (::isatty(STDIN_FILENO) != 0) {
        std::cerr << "Secret for gate " << gate << ": " << std::flush;
        const EchoOff quiet(STDIN_FILENO);
        std::getline(std::cin, secret);
        std::cerr << '\n';
    } else {
        std::getline(std::cin, secret);
    }
    if (secret.ends_with('\r')) {
        secret.pop_back();
    }
    if (secret.empty()) {
        throw std::runtime_error("No secret on standard input");
    }
    return secret;
}

void countMessage(const MessageValues& values, const GatewayTable* gateways, std::ostream& out,
                  const std::vector<TextWithout>& without) {
    const Gateway* gate =
        gateways != nullptr ? firstGateNamed(*gateways, values.gateText) : nullptr;
    if (gateways != nullptr && gate == nullptr) {
        throw std::runtime_error(noGateMessage(values.gateText));
    }
    const auto measure = [&](std::string_view text) {
        return gate != nullptr ? measureMessage(text, *gate) : measureMessage(text);
    };
    const MessageLength length = measure(values.messageText);
    out << "coding: " << codingName(length.coding) << "\nunits: " << length.units
        << "\nparts: " << length.parts << "\nleft: " << length.left << '\n';
    if (length.replaced > 0) {
        out << "replaced: " << length.replaced << '\n';
    }
    for (const TextWithout& other : without) {
        out << "without " << other.option << ": " << partsText(measure(other.windows1251).parts)
            << '\n';
    }
    if (gateways != nullptr) {
        requireWithinMaxParts(*gateways, values.gateText, values.messageText);
    }
}

void convertStream(std::istream& in, std::ostream& out, std::string_view from,
                   std::string_view to) {
    const auto source = streamEncoding(from);
    const auto target = streamEncoding(to);
    // the same page twice has no table, UTF-8 included
    if (!source || !target || *source == *target) {
        throw std::runtime_error("Found error in codepage settings");
    }
    // UTF-8 goes to and from the program's own Windows-1251 as the window reads and shows it;
    // two code pages are converted through their own table, as the converter does it
    std::optional<PageConverter> pages;
    if (*source && *target) {
        pages.emplace(**source, **target);
    } else if (*source && **source != TCodePage::CP1251) {
        pages.emplace(**source, TCodePage::CP1251);
    } else if (*target && **target != TCodePage::CP1251) {
        pages.emplace(TCodePage::CP1251, **target);
    }
    const auto convert = [&](std::string_view bytes) {
        std::string text = *source ? std::string(bytes) : toWindows1251(bytes);
        if (pages) {
            text = (*pages)(text);
        }
        out << (*target ? text : fromWindows1251(text));
    };

    std::array<char, 1 << 16> chunk;
    std::string pending; // the start of a UTF-8 sequence that the last chunk cut
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        std::string bytes = pending;
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        const std::size_t whole = *source ? bytes.size() : completeUtf8(bytes);
        pending = bytes.substr(whole);
        convert(std::string_view(bytes).substr(0, whole));
    }
    if (in.bad()) {
        throw std::runtime_error("Can't read standard input: " + std::string(std::strerror(errno)));
    }
    convert(pending);
}

} // namespace telvoro::cli
