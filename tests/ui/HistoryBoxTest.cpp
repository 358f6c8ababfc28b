#include "ui/HistoryBox.h"

#include "BoxCloser.h"
#include "TextFit.h"
#include "WindowFixture.h"
#include "cyrcoder/Windows1251.h"
#include "history/SentLog.h"
#include "ui/WarningColour.h"

#include <QCheckBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

// The record of what the window sends, and the box that shows it. Each case runs in a
// process of its own, whose state and configuration directories are fresh (WindowTestMain).
namespace telvoro::testing {
namespace {

using namespace std::chrono_literals;

[[nodiscard]] std::string logPath() {
    return *sentLogPath(processEnvironment());
}

// The records of the log, parsed.
[[nodiscard]] std::vector<nlohmann::json> logged() {
    std::vector<nlohmann::json> records;
    std::ifstream in(logPath());
    for (std::string line; std::getline(in, line);) {
        records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

class HistoryTest : public WindowFixture {
protected:
    // Runs `whileOpen` on the history box once it is open, from its own loop, and closes it
    // after unless `whileOpen` did. It looks from a timer, since a key that opens the box may
    // run the loop before it does.
    void onceOpen(std::function<void(HistoryBox&)> whileOpen) {
        m_whileOpen = std::move(whileOpen);
        m_poll.disconnect();
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<HistoryBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            m_poll.stop();
            m_whileOpen(*box);
            if (box->isVisible()) {
                box->reject();
            }
        });
        m_poll.start(5);
    }

    // `count` records of numbers 89020000000 on, a minute apart from 2026-12-20 10:00 UTC,
    // every third without its text; and a torn line among them.
    static void writeRecords(int count) {
        SentLog log(logPath());
        for (int i = 0; i < count; ++i) {
            SentRecord record;
            record.time = std::chrono::sys_days(std::chrono::year(2026) / 12 / 20) + 10h +
                          std::chrono::minutes(i);
            record.number = std::to_string(89020000000LL + i);
            record.gate = "Loop";
            record.outcome = i % 2 == 0 ? "delivered" : "rejected";
            record.status = "HTTP/1.0 200 OK";
            record.error = i % 2 == 0 ? "" : "Gate Loop answered \"HTTP/1.0 500\"";
            if (i % 3 != 0) {
                record.text = "Message " + std::to_string(i);
            }
            log.append(record);
        }
        std::ofstream(logPath(), std::ios::app) << "{\"torn\n";
    }

private:
    QTimer m_poll;
    std::function<void(HistoryBox&)> m_whileOpen;
};

TEST_F(HistoryTest, TheLabelSitsUnderTheStatusLineAndEveryTextFits) {
    const DialogMetrics px(form->font());
    EXPECT_EQ(form->HistoryLabel->parentWidget(), form->GroupBox1);
    EXPECT_EQ(form->HistoryLabel->text(), "History");
    EXPECT_EQ(form->HistoryLabel->geometry(),
              QRect(px.point(224, 35), form->HistoryLabel->sizeHint()));
    EXPECT_TRUE(form->HistoryLabel->font().underline());
    EXPECT_EQ(form->HistoryLabel->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(form->HistoryLabel->toolTip().contains("Ctrl+H"));
    expectTextsFit(*form);
}

// A run of telvoro-cli notes each request before it goes out: the box shows each attempt
// once, and a note without its outcome as a request that may have gone out.
TEST_F(HistoryTest, ARunsRequestWithoutAnOutcomeShowsAsStarted) {
    SentLog log(logPath());
    SentRecord started;
    started.kind = kStartedKind;
    started.time = std::chrono::sys_days(std::chrono::year(2026) / 12 / 20) + 10h;
    started.run = "20261220-100000-3f9a";
    started.gate = "Loop";
    for (const std::uint64_t request : {1U, 2U}) {
        started.request = request;
        started.number = std::to_string(89020000000ULL + request);
        log.append(started);
    }
    SentRecord answered = started;
    answered.kind.clear();
    answered.request = 1;
    answered.number = "89020000001";
    answered.outcome = "delivered";
    answered.status = "HTTP/1.0 200 OK";
    log.append(answered);
    bool opened = false;
    onceOpen([&](HistoryBox& box) {
        opened = true;
        ASSERT_EQ(box.Records->topLevelItemCount(), 2);
        EXPECT_EQ(box.Records->topLevelItem(0)->text(1), "89020000001");
        EXPECT_EQ(box.Records->topLevelItem(0)->text(3), "Sent");
        EXPECT_EQ(box.Records->topLevelItem(1)->text(1), "89020000002");
        EXPECT_EQ(box.Records->topLevelItem(1)->text(3), "Started, no outcome");
    });
    QTest::mouseClick(form->HistoryLabel, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
}

TEST_F(HistoryTest, ListsTheLast100RecordsNewestFirstReadOnly) {
    writeRecords(105);
    bool opened = false;
    onceOpen([&](HistoryBox& box) {
        opened = true;
        EXPECT_EQ(box.windowTitle(), "History");
        ASSERT_EQ(box.Records->topLevelItemCount(), HistoryBox::kShown);
        EXPECT_FALSE(box.Problem->isVisible());
        const QTreeWidgetItem* newest = box.Records->topLevelItem(0);
        const QDateTime newestTime =
            QDateTime(QDate(2026, 12, 20), QTime(11, 44), QTimeZone::utc()).toLocalTime();
        EXPECT_EQ(newest->text(0), newestTime.toString("yyyy-MM-dd HH:mm"));
        EXPECT_EQ(newest->text(1), "89020000104");
        EXPECT_EQ(newest->text(2), "Loop");
        EXPECT_EQ(newest->text(3), "Sent");
        EXPECT_EQ(newest->toolTip(3), "HTTP/1.0 200 OK");
        const QTreeWidgetItem* next = box.Records->topLevelItem(1);
        EXPECT_EQ(next->text(1), "89020000103");
        EXPECT_EQ(next->text(3), "Rejected");
        EXPECT_EQ(next->toolTip(1), "Gate Loop answered \"HTTP/1.0 500\"");
        EXPECT_EQ(box.Records->topLevelItem(99)->text(1), "89020000005");
        EXPECT_EQ(box.Records->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(newest->flags() & Qt::ItemIsEditable);
        EXPECT_TRUE(box.LogTexts->isChecked());
        EXPECT_EQ(box.LogTexts->text(), "Log message texts");
    });
    QTest::mouseClick(form->HistoryLabel, Qt::LeftButton);
    EXPECT_TRUE(opened);
}

// Ctrl+H opens the box wherever the focus is, fields that take text among them.
TEST_F(HistoryTest, CtrlHOpensTheBoxFromAnywhereInTheWindow) {
    for (QWidget* focus : std::initializer_list<QWidget*>{form->SMSText, form->PhoneNum, form->Gate,
                                                          form->SendButton, form->isRus}) {
        SCOPED_TRACE(focus->metaObject()->className());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        focus->setFocus();
        bool opened = false;
        onceOpen([&](HistoryBox& box) {
            opened = true;
            EXPECT_EQ(box.Records->topLevelItemCount(), 0);
        });
        press(Qt::Key_H, Qt::ControlModifier);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(form->SMSText->toPlainText().isEmpty());
        EXPECT_TRUE(form->PhoneNum->text().isEmpty());
    }
}

TEST_F(HistoryTest, ARecordChosenPutsItsNumberAndTextBack) {
    writeRecords(3);
    form->SMSText->setPlainText("typed");
    // the newest (2) kept its text; the oldest (0) kept none, and the text stays as typed
    for (const auto& [row, number, text] :
         {std::tuple{0, "89020000002", "Message 2"}, std::tuple{2, "89020000000", "Message 2"}}) {
        SCOPED_TRACE(number);
        onceOpen([row = row](HistoryBox& box) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
            QTreeWidgetItem* item = box.Records->topLevelItem(row);
            const QRect place = box.Records->visualItemRect(item);
            // through the window: Qt 6.4's double click sent to a widget never arrives
            const QPoint at = box.Records->viewport()->mapTo(&box, place.center());
            QTest::mouseDClick(box.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        });
        QTest::keyClick(form->windowHandle(), Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(form->PhoneNum->text(), number);
        EXPECT_EQ(form->SMSText->toPlainText(), text);
        // detection ran on the number put back
        EXPECT_EQ(form->Operator->text().toStdString(), fromWindows1251(kRekaTelecom));
        EXPECT_EQ(form->Gate->currentText(), "Loop");
    }
}

// Each attempt of a press becomes a record, with the texts unless the box's setting says
// otherwise, which it keeps.
TEST_F(HistoryTest, EverySendIsRecordedTheTextAsTheSettingSays) {
    form->SMSText->setPlainText("Hi there");
    form->PhoneNum->setText("89021234567");
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }));

    onceOpen([](HistoryBox& box) {
        ASSERT_EQ(box.Records->topLevelItemCount(), 1);
        box.LogTexts->click();
    });
    press(Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(logsMessageTexts());
    EXPECT_FALSE(QSettings("telvoro", "telvoro").value("History/LogMessageTexts").toBool());

    // a gate without a host sends nothing: the record says so, without the text now
    BoxCloser closer;
    form->Gate->setEditText(QString::fromStdString(fromWindows1251(kNoHostGate)));
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(1));

    const auto records = logged();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0]["number"], "89021234567");
    EXPECT_EQ(records[0]["operator"], fromWindows1251(kRekaTelecom));
    EXPECT_EQ(records[0]["gate"], "Loop");
    EXPECT_EQ(records[0]["server"], "127.0.0.1:" + std::to_string(gate.port()));
    EXPECT_EQ(records[0]["outcome"], "delivered");
    EXPECT_EQ(records[0]["status"], "HTTP/1.0 200 OK");
    EXPECT_EQ(records[0]["text"], "Hi there");
    EXPECT_EQ(records[1]["gate"], fromWindows1251(kNoHostGate));
    EXPECT_EQ(records[1]["outcome"], "undelivered");
    EXPECT_EQ(records[1]["error"], "No address specified");
    EXPECT_FALSE(records[1].contains("text"));
}

// A record that cannot be written never stops a send, and is said once.
TEST_F(HistoryTest, ARecordThatCannotBeWrittenIsSaidOnceInTheStatusLine) {
    // the record's directory is a file: nothing can be made below it
    std::filesystem::create_directories(
        std::filesystem::path(logPath()).parent_path().parent_path());
    std::ofstream(std::filesystem::path(logPath()).parent_path()) << "a file";
    form->PhoneNum->setText("89021234567");
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        QTest::mouseClick(form->SendButton, Qt::LeftButton);
        ASSERT_TRUE(waitForRequests(static_cast<std::size_t>(press) + 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }));
        if (press == 0) {
            EXPECT_EQ(form->StatusLine->text(), "History not saved");
            EXPECT_TRUE(
                form->StatusLine->toolTip().startsWith("Can't keep the record of what was sent: "))
                << form->StatusLine->toolTip().toStdString();
            EXPECT_TRUE(form->StatusLine->toolTip().endsWith("\nHTTP/1.0 200 OK"));
            EXPECT_EQ(form->StatusLine->palette().color(QPalette::WindowText),
                      warningColour(form->GroupBox1->palette()));
        } else {
            EXPECT_EQ(form->StatusLine->text(), "Sent: HTTP/1.0 200 OK");
        }
    }
    onceOpen([](HistoryBox& box) {
        EXPECT_EQ(box.Records->topLevelItemCount(), 0);
        EXPECT_TRUE(box.Problem->isVisible());
    });
    press(Qt::Key_H, Qt::ControlModifier);
}

} // namespace
} // namespace telvoro::testing
