#include "cli/StopCommand.h"

#include "base/TextBytes.h"
#include "history/SentLog.h"
#include "numbers/NumberKey.h"
#include "stoplist/StopList.h"

#include <ostream>
#include <stdexcept>

namespace telvoro::cli {

std::string stopListFile(const std::optional<std::string>& given) {
    if (given) {
        return *given;
    }
    const auto path = stopListPath(processEnvironment());
    if (!path) {
        throw std::runtime_error("No stop list: neither XDG_CONFIG_HOME nor HOME is an absolute "
                                 "path; give --stoplist FILE");
    }
    return *path;
}

void keepStopList(const Stop& stop, std::ostream& out) {
    const std::string path = stopListFile(stop.stopListFile);
    const std::string number = escapedBytes(stop.number, HighBytes::kept);
    if (stop.action == Stop::Action::list) {
        for (const std::string& listed : stopListNumbers(path)) {
            out << escapedBytes(listed, HighBytes::kept) << '\n';
        }
        return;
    }
    if (!holdsDigit(stop.number)) {
        throw std::runtime_error(number + " holds no digit, so no number of a list is it");
    }
    if (stop.action == Stop::Action::add) {
        out << number
            << (addToStopList(path, stop.number) ? ": added to the stop list\n"
                                                 : ": on the stop list already\n");
    } else {
        out << number
            << (removeFromStopList(path, stop.number) > 0 ? ": taken off the stop list\n"
                                                          : ": not on the stop list\n");
    }
}

} // namespace telvoro::cli
