// Delivery reports from Kannel for real: its bearerbox and smsbox, and its fake SMS centre,
// which takes each message and reports it delivered, started here on loopback ports of
// their own. telvoro-cli sends through smsbox's sendsms with dlr-mask and {reporturl} as its
// dlr-url, and waits for the callbacks: type 8 (taken by the SMS centre), then 1
// (delivered).

#include "CliTestSupport.h"
#include "LoopbackPorts.h"
#include "TempDirectory.h"

#include <QProcess>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

// Kannel's three boxes on loopback, ended with the object: a bearerbox with the fake SMS
// centre's link, an smsbox whose sendsms takes user "tester", and the fake SMS centre.
class Kannel {
public:
    // Writes one kannel.conf that both bearerbox and smsbox read, then starts the boxes in the
    // order in which they depend on each other. Nothing here throws when a box stays away: the
    // waiting loops just run out, so the caller has to check sendsmsPort before relying on the
    // object.
    explicit Kannel(const TempDirectory& directory) : m_directory(directory) {
        const std::string dir = directory.path().string();
        // The ports go into the configuration text, so they are chosen before any box runs. Two of
        // them must agree in two places: `boxes` is both the bearerbox's smsbox-port and the
        // smsbox's bearerbox-port, and `centre` is both the smsc group's port and the fake
        // centre's -r.
        const std::uint16_t admin = freePort();
        const std::uint16_t boxes = freePort();
        const std::uint16_t centre = freePort();
        sendsmsPort = freePort();
        // The log files are named by their full paths in the directory, where logs() looks for
        // them. With dlr-storage = internal the bearerbox keeps the awaited reports in its own
        // memory, so no database is needed.
        directory.write("kannel.conf",
                        "group = core\nadmin-port = " + std::to_string(admin) +
                            "\nadmin-password = secret\nadmin-interface = 127.0.0.1\n"
                            "smsbox-port = " +
                            std::to_string(boxes) +
                            "\nbox-allow-ip = 127.0.0.1\nlog-level = 1\nlog-file = \"" + dir +
                            "/bearerbox.log\"\ndlr-storage = internal\n\n"
                            "group = smsc\nsmsc = fake\nsmsc-id = FAKE\nport = " +
                            std::to_string(centre) +
                            "\nconnect-allow-ip = 127.0.0.1\n\n"
                            "group = smsbox\nbearerbox-host = 127.0.0.1\nbearerbox-port = " +
                            std::to_string(boxes) +
                            "\nsendsms-port = " + std::to_string(sendsmsPort) +
                            "\nsendsms-interface = 127.0.0.1\nglobal-sender = 1234\n"
                            "log-level = 1\nlog-file = \"" +
                            dir +
                            "/smsbox.log\"\n\n"
                            "group = sendsms-user\nusername = tester\npassword = foobar\n");
        const QString config = QString::fromStdString(dir + "/kannel.conf");
        start("/usr/sbin/bearerbox", {config});
        // The fake centre is the side that connects, so the bearerbox must be listening at
        // `centre` before it starts. 500 turns of 10 ms give it about 5 s.
        for (int i = 0; i < 500 && !listensAt(centre); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        start("/usr/lib/kannel/test/fakesmsc",
              {"-H", "127.0.0.1", "-r", QString::number(centre), "-m", "0", "1 2 text nop"});
        start("/usr/sbin/smsbox", {config});
        // An open sendsms port is the sign that the chain is ready for the test; 1000 turns of 10
        // ms allow about 10 s.
        for (int i = 0; i < 1000 && !listensAt(sendsmsPort); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Kannel() {
        // the smsbox first, then the centre, then the bearerbox that they talk to
        for (auto box = m_boxes.rbegin(); box != m_boxes.rend(); ++box) {
            (*box)->terminate();
            // Each box is waited for before the next one is told to stop, so the bearerbox is
            // still there while the others finish. One that outlasts 5 s after terminate() is
            // killed, and the second wait collects it.
            if (!(*box)->waitForFinished(5000)) {
                (*box)->kill();
                (*box)->waitForFinished(5000);
            }
        }
    }
    Kannel(const Kannel&) = delete;
    Kannel& operator=(const Kannel&) = delete;

    // What the boxes wrote, for a failure's message.
    [[nodiscard]] std::string logs() const {
        // The files are read at the time of the call, so the text goes as far as the boxes had
        // written by then.
        return readFile((m_directory.path() / "bearerbox.log").string()) +
               readFile((m_directory.path() / "smsbox.log").string());
    }

    // Set before the configuration is written; the test puts the same number into its gate's port.
    std::uint16_t sendsmsPort = 0;

private:
    // ASSERT_TRUE needs a function that returns void and leaves only that function. After a failed
    // start the box is not kept in m_boxes, the failure is recorded, and the constructor goes on
    // with its next step.
    void start(const QString& program, const QStringList& arguments) {
        auto box = std::make_unique<QProcess>();
        box->setProcessChannelMode(QProcess::MergedChannels);
        box->setWorkingDirectory(QString::fromStdString(m_directory.path().string()));
        box->start(program, arguments);
        ASSERT_TRUE(box->waitForStarted(5000)) << program.toStdString();
        m_boxes.push_back(std::move(box));
    }

    // Only a reference, so the directory must outlive this object: the test declares `work` before
    // `kannel`, which is then destroyed first, while its boxes' files still exist.
    const TempDirectory& m_directory;
    // In the order of starting, which the destructor walks backwards.
    std::vector<std::unique_ptr<QProcess>> m_boxes;
};

TEST(CliKannel, SendsThroughSmsboxAndTakesItsDeliveryReports) {
    const TempDirectory work;
    const Kannel kannel(work);
    // The constructor reports no timeout of its own, so this stops the test with the boxes' logs
    // instead of letting the send fail for a less clear reason.
    ASSERT_TRUE(listensAt(kannel.sendsmsPort)) << kannel.logs();
    const TempDirectory catalogues;
    const TempDirectory state;
    catalogues.write("opsoses.ini", "");
    // dlr-mask=31 is 1+2+4+8+16, which asks for each of Kannel's five kinds of report. Kannel puts
    // the kind in place of %d, so a callback ends in ?type=8 or ?type=1. As 8 is in neither
    // statusdelivered nor statusfailed, it counts as pending and the wait goes on until 1 arrives.
    catalogues.write("gates.ini",
                     "[Kannel]\nhost=127.0.0.1\nport=" + std::to_string(kannel.sendsmsPort) +
                         "\nmethod=GET\npath=/cgi-bin/sendsms?username=tester&password={secret}&"
                         "dlr-mask=31&dlr-url={reporturl}\nuser=tester\nsecret=env:KANNEL_SECRET\n"
                         "numberfield=to\ntextfield=text\nencoding=UTF8\n"
                         "reportsuffix=?type=%d\nreportfield=type\nstatusdelivered=1\n"
                         "statusfailed=2,16\n");
    CliProgram program;
    // The state directory keeps the record of this send out of the user's own. The secret must
    // equal the password of the sendsms-user group, or smsbox refuses the request.
    program.environment = {{"XDG_STATE_HOME", state.path().string()}, {"KANNEL_SECRET", "foobar"}};
    const std::string listen = "127.0.0.1:" + std::to_string(freePort());
    const CliResult result = runCli(
        withCatalogues(catalogues.path(), {"send", "--gate", "Kannel", "--phone", "79021234567",
                                           "--text", "Привет", "--wait", "30", "--listen", listen}),
        {}, program);
    EXPECT_EQ(result.status, 0) << result.err << kannel.logs();
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    // One line for the send and one for each of the two callbacks. A fatal check, since the lines
    // are indexed below.
    ASSERT_EQ(lines.size(), 3U) << result.out << kannel.logs();
    EXPECT_TRUE(lines[0].ends_with(": HTTP/1.0 202 Accepted")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("79021234567: pending ") && lines[1].ends_with(" (8)"))
        << lines[1];
    EXPECT_TRUE(lines[2].starts_with("79021234567: delivered to the phone ") &&
                lines[2].ends_with(" (1)"))
        << lines[2];
    const std::string record = readFile((state.path() / "telvoro/sent.log").string());
    EXPECT_NE(record.find(R"("kind":"report")"), std::string::npos);
    EXPECT_NE(record.find(R"("report":"delivered","state":"1")"), std::string::npos) << record;
    // The password went out in the request's path, yet the record must not hold it.
    EXPECT_EQ(record.find("foobar"), std::string::npos);
}

} // namespace
} // namespace telvoro::testing
