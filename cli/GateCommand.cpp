#include "cli/GateCommand.h"

#include "base/FileDescriptor.h"
#include "base/TextBytes.h"
#include "catalogue/IniFile.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateSecrets.h"
#include "fromcurl/CurlExample.h"
#include "fromcurl/ExampleError.h"
#include "fromcurl/GateSection.h"
#include "secrets/Keyring.h"

#include <QString>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>

namespace telvoro::cli {
namespace {

using fromcurl::ExampleError;
using fromcurl::ExampleSecret;

// No example of a request is anywhere near this long.
constexpr std::size_t kMaxExampleBytes = 1 << 20;

std::string readExample(std::istream& in) {
    std::string text;
    std::array<char, 1 << 16> chunk;
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxExampleBytes) {
            throw ExampleError("the example on standard input is longer than 1 MiB");
        }
    }
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.erase(0, kUtf8ByteOrderMark.size());
    }
    if (!isWellFormedUtf8(text)) {
        throw ExampleError("the example on standard input is not UTF-8 text");
    }
    return text;
}

std::vector<fromcurl::ShellWord> commandWords(const GateFromCurl& command, std::istream& in) {
    if (command.fromInput) {
        return fromcurl::readShellWords(readExample(in));
    }
    std::vector<fromcurl::ShellWord> words;
    for (const std::string& word : command.curl) {
        words.push_back({{{fromcurl::WordPiece::Kind::text, word, false}}});
    }
    return words;
}

// The answer to `question` on the controlling terminal, the line typed; nullopt when the
// process has none.
std::optional<std::string> askTerminal(const std::string& question) {
    const FileDescriptor terminal(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal) {
        return std::nullopt;
    }
    if (::write(terminal.get(), question.data(), question.size()) < 0) {
        return std::nullopt;
    }
    std::string answer;
    char c = 0;
    while (::read(terminal.get(), &c, 1) == 1 && c != '\n') {
        answer.push_back(c);
    }
    return answer;
}

constexpr const char* kSayWhere = "give --secret keyring, env:NAME or file:PATH to say where it "
                                  "will be";

// Where the gate's secret is kept, as secret= says it, and what is said of it.
std::optional<std::string> placeOfSecret(const GateFromCurl& command, const ExampleSecret& secret,
                                         std::vector<std::string>& notes) {
    if (command.secret) {
        if (secret.kind == ExampleSecret::Kind::none) {
            throw ExampleError("--secret says where the secret will be, but the example sends "
                               "none");
        }
        const bool keyring = secretPlace(*command.secret).kind == SecretPlace::Kind::keyring;
        notes.push_back("the secret: " + secret.from + ", left for you to keep in " +
                        (keyring ? "the keyring: telvoro-cli secret set " + shellWord(command.name)
                                 : *command.secret));
        return command.secret;
    }
    switch (secret.kind) {
    case ExampleSecret::Kind::none:
        return std::nullopt;
    case ExampleSecret::Kind::variable:
        notes.push_back("the secret: " + secret.from + ", $" + secret.value +
                        ", as secret=env:" + secret.value);
        return "env:" + secret.value;
    case ExampleSecret::Kind::literal:
        break;
    }
    const auto answer = askTerminal("Keep the example's secret (" + secret.from +
                                    ") in the keyring for gate " + command.name + "? [y/N] ");
    if (!answer) {
        throw ExampleError("the example writes out its secret (" + secret.from +
                           "), and there is no terminal to ask whether to keep it in the "
                           "keyring: " +
                           kSayWhere);
    }
    if (!equalsIgnoringAsciiCase(*answer, "y") && !equalsIgnoringAsciiCase(*answer, "yes")) {
        throw ExampleError("the secret is not kept: " + std::string(kSayWhere));
    }
    notes.push_back("the secret: " + secret.from + ", in the keyring, as secret set stores it");
    return "keyring";
}

// -- the --into file

struct CatalogueText {
    IniFile::Encoding encoding = IniFile::Encoding::windows1251;
    bool crlf = false;     // its lines end in CR LF
    bool lineEnded = true; // it ends in a line end, or is empty
    bool empty = true;
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    std::array<char, 1 << 16> chunk;
    while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
        bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

// What the file at `path` is, refused when a section bears `name` (Windows-1251).
CatalogueText existingCatalogue(const std::string& path, const std::string& name,
                                std::string_view shownName) {
    IniFile ini = IniFile::fromBytes({});
    try {
        ini = IniFile::open(path);
    } catch (const std::system_error& error) {
        throw ExampleError("Can't read " + path + ": " + error.code().message());
    }
    for (std::size_t i = 0; i < ini.sectionCount(); ++i) {
        if (sameProfileName(ini.header(i).name, name)) {
            throw ExampleError(path + " has a section [" + fromWindows1251(ini.header(i).name) +
                               "] already, which [" + std::string(shownName) + "] would be");
        }
    }
    const std::string bytes = fileBytes(path);
    CatalogueText text;
    text.encoding = ini.encoding();
    text.empty = bytes.empty();
    const bool wide = text.encoding == IniFile::Encoding::utf16le;
    text.crlf = bytes.find(wide ? std::string_view("\r\0\n\0", 4) : "\r\n") != std::string::npos;
    text.lineEnded = bytes.empty() ||
                     (wide ? bytes.ends_with(std::string_view("\n\0", 2)) : bytes.ends_with('\n'));
    return text;
}

// `utf8` in the file's encoding and with its line ends.
std::string encodedFor(const CatalogueText& file, std::string utf8) {
    if (file.crlf) {
        std::string crlf;
        for (const char c : utf8) {
            crlf.append(c == '\n' ? "\r\n" : std::string(1, c));
        }
        utf8 = std::move(crlf);
    }
    switch (file.encoding) {
    case IniFile::Encoding::utf8:
        return utf8;
    case IniFile::Encoding::windows1251:
        return toWindows1251(utf8);
    case IniFile::Encoding::utf16le:
        break;
    }
    const QString text = QString::fromStdString(utf8);
    std::string bytes;
    for (const QChar unit : text) {
        bytes.push_back(static_cast<char>(unit.unicode() & 0xFF));
        bytes.push_back(static_cast<char>(unit.unicode() >> 8));
    }
    return bytes;
}

void append(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
        !out.flush()) {
        throw ExampleError("Can't write " + path + ": " + std::strerror(errno));
    }
}

void writeGate(const GateFromCurl& command, std::istream& in, std::ostream& out,
               std::ostream& err) {
    const auto words = commandWords(command, in);
    fromcurl::CurlGate gate =
        fromcurl::gateFromCurl(words, {command.number, command.text}, [](const std::string& name) {
            const char* value = std::getenv(name.c_str());
            return value == nullptr ? std::nullopt : std::optional<std::string>(value);
        });
    std::vector<std::string> notes = std::move(gate.notes);
    // the section before anything is asked or stored: it raises for what cannot be written
    std::vector<fromcurl::GateKey> keys = gate.keys;
    if (gate.secret.kind != ExampleSecret::Kind::none) {
        keys.push_back({"secret", command.secret.value_or("keyring")});
    }
    (void)fromcurl::gateSection(command.name, keys);
    const std::string name = toWindows1251(command.name);
    std::optional<CatalogueText> file;
    if (command.into) {
        file = existingCatalogue(*command.into, name, command.name);
    }
    if (const auto place = placeOfSecret(command, gate.secret, notes)) {
        keys.back().value = *place;
        if (*place == "keyring" && !command.secret) {
            keyring::write(name, gate.secret.value);
        }
    }
    const std::string section = fromcurl::gateSection(command.name, keys);
    if (file) {
        const std::string separator =
            (file->lineEnded ? "" : "\n") + std::string(file->empty ? "" : "\n");
        append(*command.into, encodedFor(*file, separator + section));
    } else {
        out << section;
    }
    for (const std::string& note : notes) {
        err << escapedBytes(note, HighBytes::kept) << '\n';
    }
    err << "an operator of opsoses.ini lists the gate with this line, N its next gate's number:\n"
        << "gate_N=" << command.name << '\n';
}

} // namespace

void gateFromCurl(const GateFromCurl& command, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    // the example's bytes are quoted in the messages and the notes: a control byte among
    // them must not steer the terminal
    try {
        writeGate(command, in, out, err);
    } catch (const ExampleError& error) {
        throw ExampleError(escapedBytes(error.what(), HighBytes::kept));
    }
}

} // namespace telvoro::cli
