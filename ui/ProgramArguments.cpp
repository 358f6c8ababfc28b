#include "ui/ProgramArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <array>

namespace telvoro {
namespace {

// Qt's own options, which the application object takes for itself once it exists: they are
// known here, hidden from --help, so that a usage error can be answered before there is any
// application object, and so before a display is needed. As qt6options(7) lists them for
// QGuiApplication and QApplication; Qt takes each with one dash or two.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr std::array kQtOptions{
    QtOption{"platform", true},        QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},   QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true}, QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true},    QtOption{"session", true},
    QtOption{"display", true},         QtOption{"geometry", true},
    QtOption{"style", true},           QtOption{"stylesheet", true},
    QtOption{"qmljsdebugger", true},   QtOption{"reverse", false},
    QtOption{"widgetcount", false},
};

// The parser with the program's three options and Qt's, before or after reading.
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
        // "-platform" is one option, as Qt reads it, not the letters p, l, a ...
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, catalogues});
        for (const QtOption& qt : kQtOptions) {
            QCommandLineOption option(QString::fromLatin1(qt.name));
            if (qt.takesValue) {
                option.setValueName(QStringLiteral("value"));
            }
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }

    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption catalogues;
};

// The argument as it was typed that the parser names `name` (without dashes or a value).
QString asTyped(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments.mid(1)) {
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-'))) {
            bare.remove(0, 1);
        }
        if (bare == name) {
            return argument.section(QLatin1Char('='), 0, 0);
        }
    }
    return QStringLiteral("--") + name;
}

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
        if (const QStringList unknown = p.parser.unknownOptionNames(); !unknown.isEmpty()) {
            return usage(
                QStringLiteral("unknown option '%1'").arg(asTyped(arguments, unknown.front())));
        }
        // the one other way to fail: an option that takes a value was given none, which
        // the parser words as "Missing value after '--catalogues'." (it is not translated:
        // no translation is installed before the application object)
        static const QRegularExpression missing(QStringLiteral("^Missing value after '(.+)'\\.$"));
        if (const auto match = missing.match(p.parser.errorText()); match.hasMatch()) {
            return usage(QStringLiteral("option '%1' needs a value").arg(match.captured(1)));
        }
        return usage(p.parser.errorText());
    }
    if (const QStringList extra = p.parser.positionalArguments(); !extra.isEmpty()) {
        return usage(QStringLiteral("unexpected argument '%1'").arg(extra.front()));
    }
    if (p.parser.values(p.catalogues).size() > 1) {
        return usage(QStringLiteral("option '--catalogues' given twice"));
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
