// The window's delivery reports: a gate told where to call back, the callback reaching the
// window's listener, the status line's tooltip and the History box's Report column; the
// setting that starts and stops the listener, and a port that another program holds.

#include "ListenerClient.h"
#include "LoopbackPorts.h"
#include "WindowFixture.h"
#include "ui/ClickLabel.h"
#include "ui/HistoryBox.h"
#include "ui/ReportReceiver.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <arpa/inet.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace telvoro::testing {
namespace {

class WindowReports : public WindowFixture {
protected:
    void SetUp() override {
        QSettings settings(QStringLiteral("telvoro"), QStringLiteral("telvoro"));
        settings.setValue("History/ReceiveReports", true);
        settings.setValue("History/ReportAddress", QString::fromStdString(address()));
        settings.sync();
        WindowFixture::SetUp();
    }
    [[nodiscard]] std::string moreGates() const override {
        return loopbackGateSection("Called", gate.port(),
                                   {"method=GET", "path=/sms?dlr={reporturl}", "numberfield=to",
                                    "textfield=text", "reportsuffix=?type=%d", "reportfield=type",
                                    "statusdelivered=1", "statusfailed=2,16"},
                                   kCrLf);
    }
    [[nodiscard]] std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // The callback's answer, the window's loop running meanwhile.
    std::string callBack(const std::string& target) {
        auto answer = exchange(m_port, "GET " + target + " HTTP/1.0\r\n\r\n");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            5000));
        return statusLineOf(answer.get());
    }

    std::uint16_t m_port = freePort();
};

TEST_F(WindowReports, AReportOfTheShownSendJoinsTheTooltipAndTheHistoryBoxsColumn) {
    form->Gate->setEditText(QStringLiteral("Called"));
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }, 5000));
    ASSERT_EQ(form->StatusLine->toolTip(), QStringLiteral("HTTP/1.0 200 OK"));
    // the gate was told the listener's address for this attempt, form-encoded in the path
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.ended() >= 1; }, 5000));
    const std::string request = requests().front();
    const std::string told =
        "dlr=http%3A%2F%2F127%2E0%2E0%2E1%3A" + std::to_string(m_port) + "%2Fr%2F";
    const std::size_t at = request.find(told);
    ASSERT_NE(at, std::string::npos) << request;
    // the token's "-" and "_" go out form-encoded too, up to the suffix's "?"
    const std::size_t start = at + told.size();
    const std::string token =
        QUrl::fromPercentEncoding(
            QByteArray::fromStdString(request.substr(start, request.find("%3F", start) - start)))
            .toStdString();
    ASSERT_EQ(token.size(), 22U) << request;

    EXPECT_EQ(callBack("/r/" + token + "?type=1"), "HTTP/1.1 200 OK");
    const QString time = QDateTime::currentDateTime().toString("HH:mm");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->StatusLine->toolTip().contains('\n'); }, 5000));
    EXPECT_EQ(form->StatusLine->toolTip(),
              QStringLiteral("HTTP/1.0 200 OK\nDelivered to the phone %1 (1)").arg(time));

    bool opened = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<HistoryBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll.stop();
        opened = true;
        EXPECT_EQ(box->Records->headerItem()->text(4), QStringLiteral("Report"));
        EXPECT_EQ(box->Records->topLevelItem(0)->text(4),
                  QStringLiteral("Delivered %1 (1)").arg(time));
        EXPECT_EQ(box->ReceiveReports->text(),
                  QStringLiteral("Receive reports at %1").arg(QString::fromStdString(address())));
        EXPECT_TRUE(box->ReceiveReports->isChecked());
        // untick it: the listener goes once the box is closed
        box->ReceiveReports->setChecked(false);
        box->reject();
    });
    poll.start(5);
    QTest::mouseClick(form->HistoryLabel, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(receivesReports());
    EXPECT_EQ(callBack("/r/" + token + "?type=2"), "(refused)");
}

TEST_F(WindowReports, APortThatAnotherProgramHoldsIsSaidInTheStatusLine) {
    // a second window, as a second copy of the program would, finds the port taken
    TForm1 second(catalogueDirectory());
    EXPECT_EQ(second.StatusLine->text(), QStringLiteral("Reports not received"));
    EXPECT_EQ(second.StatusLine->toolTip(),
              QString::fromStdString("Can't listen at " + address() + ": Address already in use"));
    Form1 = form.get();
}

} // namespace
} // namespace telvoro::testing
