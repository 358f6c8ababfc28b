/*
 * Parses the arguments into an Invocation, runs its one command and turns the result into the
 * process's exit status. run() visits the command variant with a Runner, which has an overload for
 * each kind of command. Those that need the catalogue go through withCatalogue(), which sets
 * m_directory, loads the catalogue and only then calls the command's lambda. An exception from a
 * command travels up to run(), which prints it and returns the failure status.
 */
#include "cli/Program.h"

#include "catalogue/CatalogueDirectory.h"
#include "catalogue/CatalogueLoader.h"
#include "cli/CatalogueCheck.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/GateCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/ReportsCommand.h"
#include "cli/Send.h"
#include "cli/StopCommand.h"
#include "cli/UsageText.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/RequestComposer.h"
#include "history/SentLog.h"
#include "secrets/Keyring.h"
#include "telvoro/BuildInfo.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace telvoro::cli {
namespace {

constexpr int kSuccess = code(ExitStatus::success);
constexpr int kFailure = code(ExitStatus::failure);

// The missing-file and unreadable-file messages go to standard error; the ending request
// makes the command fail once loading is over, as the window ends the program without the
// user working with it.
class StandardErrorHost : public LoaderFrontEnd {
public:
    explicit StandardErrorHost(LoaderObserver* observer) : m_observer(observer) {}
    void showMissingFile(const std::string& message) override { std::cerr << message << '\n'; }
    void requestEnd() override { ended = true; }
    LoaderObserver* observer() override { return m_observer; }
    // Only requestEnd() sets this. A missing-file message alone leaves it false, so the command
    // still runs after that message unless the loader also asks to end.
    bool ended = false;

private:
    LoaderObserver* m_observer;
};

class Runner {
public:
    // Keeps a reference, so the Invocation must outlive the Runner. Overloads that call
    // withCatalogue() can't be const, since it writes m_directory.
    explicit Runner(const Invocation& invocation) : m_invocation(invocation) {}

    int operator()(const Help&) const {
        std::cout << usageText();
        return kSuccess;
    }

    int operator()(const Version&) const {
        std::cout << "telvoro-cli " << kVersion << '\n';
        return kSuccess;
    }

    int operator()(const Convert& convert) const {
        convertStream(std::cin, std::cout, convert.from, convert.to);
        return kSuccess;
    }

    int operator()(const Show& show) {
        return withCatalogue([&](const Catalogue& catalogue) {
            showRecords(catalogue, show.gates, std::cout);
            return kSuccess;
        });
    }

    int operator()(const Detect& detect) {
        return withCatalogue([&](const Catalogue& catalogue) {
            detectNumber(catalogue, detect.number, detect.region, std::cout);
            return kSuccess;
        });
    }

    int operator()(const Compose& compose) {
        return withCatalogue([&](const Catalogue& catalogue) {
            const MessageValues values = valuesOf(compose.message);
            // Built inside the lambda because m_directory is empty until withCatalogue() has set
            // it.
            CatalogueSecrets secrets(m_directory, keyring::reader());
            const auto replaced = withNumberOptions(catalogue.gateways, compose.message);
            const Composition composed =
                composeRequests(replaced ? *replaced : catalogue.gateways, values, secrets);
            // Written before a failure is raised, so the output holds the composed requests even
            // when the command then ends with the failure status.
            write(composed.deliveries, compose.showSecrets);
            composed.raiseFailure();
            return kSuccess;
        });
    }

    int operator()(const Send& send) {
        return withCatalogue([&](const Catalogue& catalogue) {
            const MessageValues values = valuesOf(send.message);
            CatalogueSecrets secrets(m_directory, keyring::reader());
            return sendMessages(catalogue, send, values, m_directory, secrets, std::cout,
                                std::cerr);
        });
    }

    int operator()(const Secret& secret) {
        return withCatalogue([&](const Catalogue& catalogue) {
            // Gate names are held in Windows-1251, so the name from the command line is converted
            // before it is compared.
            const std::string name = toWindows1251(secret.gate);
            const auto gates = catalogue.gateways.inUse();
            // Checked for removal as well as for writing, and before readSecret(): a mistyped name
            // ends here, with no secret read and the keyring untouched.
            if (std::ranges::none_of(gates,
                                     [&](const Gateway& gate) { return gate.name == name; })) {
                throw std::runtime_error(noGateMessage(name));
            }
            if (secret.remove) {
                keyring::remove(name);
            } else {
                keyring::write(name, readSecret(secret.gate));
            }
            return kSuccess;
        });
    }

    // Without a gate no catalogue is needed, nor read.
    int operator()(const Count& count) {
        std::vector<TextWithout> without;
        if (!count.throughGate) {
            const MessageValues values = valuesOf(count.message, &without);
            countMessage(values, nullptr, std::cout, without);
            return kSuccess;
        }
        return withCatalogue([&](const Catalogue& catalogue) {
            const MessageValues values = valuesOf(count.message, &without);
            countMessage(values, &catalogue.gateways, std::cout, without);
            return kSuccess;
        });
    }

    // The record needs no catalogue.
    int operator()(const History& history) const {
        const auto path = sentLogPath(processEnvironment());
        if (!path) {
            throw std::runtime_error(
                "No record of what was sent: neither XDG_STATE_HOME nor HOME is an absolute path");
        }
        printHistory(history, *path, std::cout, std::cerr);
        return kSuccess;
    }

    // A gate made from a curl command needs no catalogue.
    int operator()(const GateFromCurl& command) const {
        gateFromCurl(command, std::cin, std::cout, std::cerr);
        return kSuccess;
    }

    // The stop list needs no catalogue.
    int operator()(const Stop& stop) const {
        keepStopList(stop, std::cout);
        return kSuccess;
    }

    int operator()(const Reports& reports) {
        return withCatalogue([&](const Catalogue& catalogue) {
            const auto path = sentLogPath(processEnvironment());
            if (!path) {
                throw std::runtime_error("No record of what was sent: neither XDG_STATE_HOME nor "
                                         "HOME is an absolute path");
            }
            CatalogueSecrets secrets(m_directory, keyring::reader());
            return watchReports(catalogue, reports, *path, m_directory, secrets, std::cout,
                                std::cerr);
        });
    }

    // Notes alone pass, unless --strict counts them too.
    int operator()(const Check& command) {
        // Also the observer of the load, so it must exist before withCatalogue() is called and
        // still be there when the lambda asks for its findings.
        CatalogueCheck check;
        return withCatalogue(
            [&](const Catalogue& catalogue) {
                bool failed = false;
                for (const auto& finding : check.findings(catalogue, m_directory)) {
                    std::cout << formatCheckLine(finding) << '\n';
                    // Each finding is printed, as the loop never stops early, and one that counts
                    // settles the result. A single note gives failed = false and so success; with
                    // --strict the same note gives failure. No findings pass either way.
                    failed = failed || command.strict || !finding.note;
                }
                return failed ? kFailure : kSuccess;
            },
            &check);
    }

private:
    // The directory is set first because the loader and the lambdas both read it, and `work` runs
    // only if the loader did not ask to end. If it did, the failure status is returned without an
    // exception, the loader's messages being on standard error already.
    template <typename Work>
    int withCatalogue(Work work, LoaderObserver* observer = nullptr) {
        m_directory = catalogueDirectory(m_invocation.catalogues, systemPlaces());
        StandardErrorHost host(observer);
        loadCatalogue(m_directory, programCatalogue(), host);
        if (host.ended) {
            return kFailure;
        }
        return work(programCatalogue());
    }

    // A doubt about the text file's encoding is a warning on standard error: the command
    // goes on.
    static MessageValues valuesOf(const Message& message,
                                  std::vector<TextWithout>* without = nullptr) {
        std::vector<std::string> warnings;
        MessageValues values = messageValues(message, warnings, without);
        for (const std::string& warning : warnings) {
            std::cerr << warning << '\n';
        }
        return values;
    }

    static void write(const std::vector<Delivery>& requests, bool showSecrets) {
        for (const auto& request : requests) {
            // Nothing is put between the requests, so with showSecrets the output is their exact
            // bytes; without it secretBytes tells maskedBytes() what to hide.
            std::cout << (showSecrets ? request.bytes
                                      : maskedBytes(request.bytes, request.secretBytes));
        }
    }

    const Invocation& m_invocation;
    std::string m_directory;
};

} // namespace

int run(int argc, char** argv) {
    // Skips the program's name; with argc 0 the range starts and ends at argv and is empty.
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    Invocation invocation;
    try {
        invocation = parseCommandLine(args);
    } catch (const UsageError& error) {
        std::cerr << "telvoro-cli: " << error.what()
                  << "\nTry 'telvoro-cli --help' for more information.\n";
        return code(ExitStatus::usage);
    }
    // the event loop of send and of the keyring's calls; the other commands never run one,
    // and keep the C locale that the application object would trade for the user's
    std::optional<QCoreApplication> application;
    // A command that comes to need an event loop or the keyring must be added here:
    // watchReports(), for one, uses QCoreApplication::instance(). The optional stands outside the
    // if so that the application lives until run() returns, past the visit.
    if (std::holds_alternative<Send>(invocation.command) ||
        std::holds_alternative<Compose>(invocation.command) ||
        std::holds_alternative<Secret>(invocation.command) ||
        std::holds_alternative<GateFromCurl>(invocation.command) ||
        std::holds_alternative<Reports>(invocation.command)) {
        application.emplace(argc, argv);
    }
    int status = kFailure;
    try {
        status = std::visit(Runner(invocation), invocation.command);
    } catch (const std::exception& error) {
        // Pushes out what the command wrote before it failed, so that on a terminal the message
        // comes after that output.
        std::cout.flush();
        std::cerr << error.what() << '\n';
        return kFailure;
    }
    // A failed write leaves the stream's error state set, so this one test also catches an error
    // from earlier in the command, such as a full disk under redirected output. The command's own
    // status then gives way to failure.
    if (!std::cout.flush()) {
        std::cerr << "Can't write to standard output\n";
        return kFailure;
    }
    return status;
}

} // namespace telvoro::cli
