#include "ui/ProgramArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>

namespace telvoro {
namespace {

// The parser with the program's three options, before or after reading.
class Parser {
public:
    Parser()
        : help({QStringLiteral("h"), QStringLiteral("help")},
               QStringLiteral("Print this help and exit.")),
          version(QStringLiteral("version"),
                  QStringLiteral("Print the name and version and exit.")),
          catalogues(QStringLiteral("catalogues"),
                     QStringLiteral("Read opsoses.ini and gates.ini from DIR alone."),
                     QStringLiteral("DIR")) {
        parser.setApplicationDescription(QStringLiteral(
            "Sends a text message through an operator's web form. The catalogues opsoses.ini\n"
            "and gates.ini are read from the first of these directories that holds either:\n"
            "the executable's own, $XDG_CONFIG_HOME/telvoro (~/.config/telvoro), and\n"
            "telvoro/ in each of $XDG_CONFIG_DIRS (/etc/xdg)."));
        parser.addOptions({help, version, catalogues});
    }

    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption catalogues;
};

} // namespace

ProgramArguments readProgramArguments(const QStringList& arguments) {
    Parser p;
    ProgramArguments result;
    const auto usage = [&](const QString& error) {
        result.action = ProgramArguments::Action::Usage;
        result.error = error;
        return result;
    };
    if (!p.parser.parse(arguments)) {
        return usage(p.parser.errorText());
    }
    if (const QStringList extra = p.parser.positionalArguments(); !extra.isEmpty()) {
        return usage(QStringLiteral("Unexpected argument '%1'.").arg(extra.front()));
    }
    if (p.parser.values(p.catalogues).size() > 1) {
        return usage(QStringLiteral("Option 'catalogues' given twice."));
    }
    if (p.parser.isSet(p.help)) {
        result.action = ProgramArguments::Action::Help;
    } else if (p.parser.isSet(p.version)) {
        result.action = ProgramArguments::Action::Version;
    }
    if (p.parser.isSet(p.catalogues)) {
        result.catalogues = QFile::encodeName(p.parser.value(p.catalogues)).toStdString();
    }
    return result;
}

QString programUsage(const QStringList& arguments) {
    Parser p;
    (void)p.parser.parse(arguments);
    return p.parser.helpText();
}

} // namespace telvoro
