// telvoro-cli show: the records as loaded.

#include "CliTestSupport.h"
#include "LoopbackGate.h"
#include "ServerProcess.h"
#include "TempDirectory.h"

#include <QCryptographicHash>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

// Runs telvoro-cli as a separate process and compares what it prints about loaded catalogues with
// exact expected text. The first test uses the shared worked catalogues and checks the full output
// of both record kinds, so a key added, dropped or moved breaks it. The second writes a hostile
// gates.ini into a temporary directory and reads it back through both show and check, since each
// prints the gate's name.
TEST(CliShow, PrintsEveryRecordAsLoadedInUtf8) {
    const CliResult operators = runCli(withCatalogues(kWorked, {"show", "operators"}));
    EXPECT_EQ(operators.status, 0);
    // Lists are numbered from 1 after their count, and a blank line ends each record, the last one
    // included.
    EXPECT_EQ(operators.out, "[OperatorA]\nprefixescount=2\nprefix_1=8901\nprefix_2=8902\n"
                             "supportedgatescount=2\ngate_1=GateOne\ngate_2=GateTwo\n\n"
                             "[OperatorB]\nprefixescount=1\nprefix_1=8903\n"
                             "supportedgatescount=1\ngate_1=GateTwo\n\n"
                             "[Связь]\nprefixescount=1\nprefix_1=8904\n"
                             "supportedgatescount=1\ngate_1=Шлюз\n\n");

    const CliResult gates = runCli(withCatalogues(kWorked, {"show", "gates"}));
    EXPECT_EQ(gates.status, 0);
    // Holds the keys whose values are the same in all three gates. `fields` fills the gap between
    // path and replystring, so it must run from method to encoding in print order and end with a
    // newline.
    const auto record = [](const std::string& name, const std::string& port,
                           const std::string& path, const std::string& fields) {
        return "[" + name + "]\nhost=gatehost\nport=" + port + "\nreferer=gatehost\npath=" + path +
               "\n" + fields +
               "replystring=\naditionalfields=\ndeletefirst=0\ncontenttype=application/"
               "octet-stream\n"
               "hostheader=0\ntls=0\ncafile=\ntimeout=30\nbody=\nbodyformat=form\n"
               "headerscount=0\nuser=\nsecret=\nokstatus=\nreplyjson=\nmessageid=\ncoding=auto\n"
               "maxparts=0\nprice=\nregion=\nnumberformat=asis\nnumbercheck=0\nstatuspath=\n"
               "statusmethod=GET\nstatusjson=\nstatusdelivered=\nstatusfailed=\n"
               "statusfor=86400\nreportsuffix=\nreportfield=\n\n";
    };
    EXPECT_EQ(gates.out,
              record("GateOne", "80", "/sms/send",
                     "method=POST\nrussian=\nflash=\nnumberfield=to\ntextfield=body\n"
                     "submitname=SEND\nsubmitvalue=SEND\nencoding=KOI8R\n") +
                  record("GateTwo", "8080", "/cgi/sms",
                         "method=POST\nrussian=lang=ru\nflash=flash=1\nnumberfield=phone\n"
                         "textfield=text\nsubmitname=SEND\nsubmitvalue=SEND\nencoding=CP1251\n") +
                  record("Шлюз", "80", "/dos",
                         "method=POST\nrussian=\nflash=\nnumberfield=phone\ntextfield=\n"
                         "submitname=SEND\nsubmitvalue=SEND\nencoding=cp866\n"));
}

// A catalogue's control bytes reach the terminal as "\xNN", never as the bytes that would
// steer it.
TEST(CliShow, EscapesControlBytes) {
    const TempDirectory directory;
    // With no operators at all, no operator can list the gate, which gives check below something
    // to report under the gate's name.
    directory.write("opsoses.ini", "");
    // a backslash in the file is escaped too, so that "\x07" on the screen is always byte 7
    directory.write("gates.ini", "[\x1B]0;pwned\x07\x1B[2J]\nhost=a\tb\x7F\npath=\\x07\n");
    const CliResult show = runCli(withCatalogues(directory.path(), {"show", "gates"}));
    EXPECT_EQ(show.status, 0);
    // Only the start of the record is compared. The file gives neither port nor referer: 80 is
    // filled in, and the referer repeats the host with its tab and DEL escaped alike.
    EXPECT_TRUE(show.out.starts_with("[\\x1B]0;pwned\\x07\\x1B[2J]\nhost=a\\x09b\\x7F\nport=80\n"
                                     "referer=a\\x09b\\x7F\npath=\\x5Cx07\n"))
        << show.out;

    // The finding makes check exit with 1, while show exits with 0 on the same files.
    const CliResult check = runCli(withCatalogues(directory.path(), {"check"}));
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.out.starts_with(directory.withSeparator() +
                                      "gates.ini: [\\x1B]0;pwned\\x07\\x1B[2J]: no operator "
                                      "lists this gate"))
        << check.out;
    for (const std::string& out : {show.out, check.out}) {
        for (const char c : out) {
            // Where char is signed, bytes from 0x80 up are negative and would fail the comparison
            // without the cast.
            EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F'))
                << static_cast<int>(c);
        }
    }
}

} // namespace
} // namespace telvoro::testing
