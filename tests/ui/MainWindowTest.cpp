#include "BoxCloser.h"
#include "TextFit.h"
#include "WindowFixture.h"
#include "cyrcoder/Windows1251.h"
#include "ui/Application.h"
#include "ui/ClickLabel.h"
#include "ui/DialogMetrics.h"
#include "ui/TextOptionActions.h"
#include "ui/WarningColour.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sys/stat.h>

namespace telvoro::testing {
namespace {

using MainWindow = WindowFixture;

[[nodiscard]] QString decoded(const std::string& windows1251) {
    return QString::fromStdString(fromWindows1251(windows1251));
}

[[nodiscard]] QStringList gateList(const QComboBox& gate) {
    QStringList rows;
    for (int i = 0; i < gate.count(); ++i) {
        rows << gate.itemText(i);
    }
    return rows;
}

TEST_F(MainWindow, StartsEmptyWithSendEnabledAndTheFocusInTheMessage) {
    EXPECT_EQ(form->windowTitle(), "Telvoro");
    EXPECT_EQ(form->pos(), QPoint(192, 107));
    EXPECT_TRUE(form->SMSText->toPlainText().isEmpty());
    EXPECT_TRUE(form->PhoneNum->text().isEmpty());
    EXPECT_TRUE(form->Operator->text().isEmpty());
    EXPECT_FALSE(form->Operator->isEnabled());
    EXPECT_EQ(form->Gate->count(), 0);
    EXPECT_TRUE(form->Gate->currentText().isEmpty());
    EXPECT_FALSE(form->isRus->isChecked());
    EXPECT_FALSE(form->isFlash->isChecked());
    EXPECT_TRUE(form->SendButton->isEnabled());
    EXPECT_FALSE(form->SendButton->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), form->SMSText);
    EXPECT_FALSE(about->isVisible());
    const MessageValues values = form->readValues();
    EXPECT_TRUE(values.messageText.empty() && values.phoneNumber.empty() &&
                values.gateText.empty() && values.gateList.empty() && values.sendEnabled);
}

// What the gate gets is what was typed: a no-break space stays one (%A0, not "+"), and a new
// paragraph or a line break within one is the memo's CR LF.
TEST_F(MainWindow, TheMessageReadsAsTypedWithItsLineBreaksAsCrLf) {
    type(form->SMSText, QStringLiteral("a\u00A0b"));
    QTest::keyClick(form->SMSText, Qt::Key_Return);
    type(form->SMSText, QStringLiteral("\u0434"));
    QTest::keyClick(form->SMSText, Qt::Key_Return, Qt::ShiftModifier);
    type(form->SMSText, QStringLiteral("e"));
    QTest::keyClick(form->SMSText, Qt::Key_Return);
    EXPECT_EQ(form->readValues().messageText, "a\xA0"
                                              "b\r\n\xE4\r\ne\r\n");
}

TEST_F(MainWindow, LaysOutItsControlsOnTheDesignedGrid) {
    const DialogMetrics px(form->font());
    EXPECT_EQ(form->size(), QSize(px(355), px(219)));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const struct {
        const char* name;
        QWidget* widget;
        QWidget* parent;
        QRect at;
    } placed[] = {
        {"SMSText", form->SMSText, form.get(), px.rect(0, 0, 355, 89)},
        {"GroupBox2", form->GroupBox2, form.get(), px.rect(0, 89, 355, 79)},
        {"GroupBox1", form->GroupBox1, form.get(), px.rect(0, 168, 355, 51)},
        {"isRus", form->isRus, form->GroupBox2, px.rect(208, 40, 97, 17)},
        {"isFlash", form->isFlash, form->GroupBox2, px.rect(208, 56, 97, 17)},
        {"SendButton", form->SendButton, form->GroupBox1, px.rect(144, 16, 75, 25)},
        {"SmsCounter", form->SmsCounter, form->GroupBox1, px.rect(12, 22, 130, 13)},
    };
    for (const auto& p : placed) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.widget->parentWidget(), p.parent);
        EXPECT_EQ(p.widget->geometry(), p.at);
    }
    // a field is at its place, or as far right of its label as the label's text needs; the
    // phone and gate fields share their column
    const struct {
        const char* name;
        QWidget* field;
        std::initializer_list<const QLabel*> labels;
        QRect at;
    } fields[] = {
        {"PhoneNum", form->PhoneNum, {form->Label1, form->Label3}, px.rect(48, 16, 121, 21)},
        {"Operator", form->Operator, {form->Label2}, px.rect(248, 16, 81, 21)},
        {"Gate", form->Gate, {form->Label1, form->Label3}, px.rect(48, 48, 121, 21)},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.field->parentWidget(), form->GroupBox2);
        int left = f.at.x();
        for (const QLabel* label : f.labels) {
            left = std::max(left, label->geometry().right() + 1 + labelGap(*form));
        }
        EXPECT_EQ(f.field->geometry(), QRect(QPoint(left, f.at.y()), f.at.size()));
    }
    expectTextsFit(*form);
    // labels are as large as their text, at their place
    const struct {
        QLabel* label;
        QWidget* parent;
        QPoint at;
        const char* text;
    } labels[] = {
        {form->Label1, form->GroupBox2, px.point(8, 24), "Phone"},
        {form->Label2, form->GroupBox2, px.point(200, 24), "Operator"},
        {form->Label3, form->GroupBox2, px.point(16, 56), "Gate"},
        {form->Label4, form->GroupBox1, px.point(0, 24), "?"},
    };
    for (const auto& l : labels) {
        SCOPED_TRACE(l.text);
        EXPECT_EQ(l.label->parentWidget(), l.parent);
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_EQ(l.label->geometry(), QRect(l.at, l.label->sizeHint()));
    }
    EXPECT_EQ(form->Label4->font().pixelSize(), DialogMetrics::dialogFont(19).pixelSize());
    EXPECT_EQ(form->Gate->maxVisibleItems(), 8);
    EXPECT_TRUE(form->Gate->isEditable());
    EXPECT_EQ(form->SMSText->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->SMSText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(form->windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(MainWindow, TabCyclesThroughSendBeforeThePhoneFieldsAndSkipsTheOperator) {
    const QWidget* cycle[] = {form->SendButton, form->PhoneNum, form->Gate,      form->isRus,
                              form->isFlash,    form->SMSText,  form->SendButton};
    for (const QWidget* next : cycle) {
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), next) << next->metaObject()->className();
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), form->SMSText);
}

// With the gate that has no host, a send attempt shows itself as its error box.
TEST_F(MainWindow, SendsByItsAcceleratorFromAnywhereAndByPlainSOnlyWhereNoTextIsTyped) {
    const struct {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } cases[] = {
        {"Alt+S in the message", form->SMSText, Qt::Key_S, Qt::AltModifier, true},
        {"Alt+S in the phone number", form->PhoneNum, Qt::Key_S, Qt::AltModifier, true},
        {"S on Send", form->SendButton, Qt::Key_S, Qt::NoModifier, true},
        {"Shift+S on Russian", form->isRus, Qt::Key_S, Qt::ShiftModifier, true},
        {"S on Flash SMS", form->isFlash, Qt::Key_S, Qt::NoModifier, true},
        {"Space on Send", form->SendButton, Qt::Key_Space, Qt::NoModifier, true},
        {"Enter on Send", form->SendButton, Qt::Key_Return, Qt::NoModifier, true},
        {"S in the message", form->SMSText, Qt::Key_S, Qt::NoModifier, false},
        {"S in the phone number", form->PhoneNum, Qt::Key_S, Qt::NoModifier, false},
        {"Enter in the message", form->SMSText, Qt::Key_Return, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // the window has the activation back from the previous case's box
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->Gate->setEditText(decoded(kNoHostGate));
        c.focus->setFocus();
        BoxCloser closer;
        press(c.key, c.modifiers);
        // a pressed accelerator clicks after the button's short press animation
        closer.waitForBoxes(1, 400);
        ASSERT_EQ(closer.boxes().size(), c.sends ? 1U : 0U);
        if (c.sends) {
            EXPECT_EQ(closer.boxes()[0].text, "No address specified.");
        }
    }
}

TEST_F(MainWindow, TypingANumberFillsOperatorAndGatesAndEmptyingItClearsThem) {
    QTest::keyClicks(form->PhoneNum, "8902123");
    EXPECT_EQ(form->Operator->text(), decoded(kRekaTelecom));
    EXPECT_EQ(gateList(*form->Gate), (QStringList{"Loop", decoded(kNoHostGate), "Refused"}));
    EXPECT_EQ(form->Gate->currentText(), "Loop");

    QTest::keyClick(form->PhoneNum, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->PhoneNum, Qt::Key_Backspace);
    EXPECT_TRUE(form->Operator->text().isEmpty());
    EXPECT_EQ(form->Gate->count(), 0);
    EXPECT_TRUE(form->Gate->currentText().isEmpty());
}

TEST_F(MainWindow, SendsTheWholeRequestToTheGateByteForByte) {
    form->SMSText->setFocus();
    type(form->SMSText, QString::fromUtf8("Привет"));
    QTest::keyClick(form->SMSText, Qt::Key_Return);
    type(form->SMSText, QString::fromUtf8("✓")); // not in Windows-1251
    type(form->PhoneNum, "+7 8902 1");
    QTest::mouseClick(form->isRus, Qt::LeftButton);
    ASSERT_EQ(form->Gate->currentText(), "Loop");

    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    // until the gate's answer is in
    EXPECT_FALSE(form->SendButton->isEnabled());
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }, 5000));
    // KOI8-R for the letters, CR LF for the line break, "?" for the check mark
    const std::string body = "to=%2B7+8902+1&lang=ru&body=%F0%D2%C9%D7%C5%D4%0D%0A%3F";
    EXPECT_EQ(requests()[0], "POST /sms HTTP/1.0\r\n"
                             "Content-type: application/octet-stream\r\n"
                             "Referer: 127.0.0.1\r\n"
                             "Content-length: 55\r\n"
                             "\r\n" +
                                 body + "\r\n");
    EXPECT_EQ(body.size(), 55u);
}

TEST_F(MainWindow, AFailingSendShowsTheErrorBoxWithSendEnabledAndTheNextSendWorks) {
    QTest::keyClicks(form->PhoneNum, "89021");
    bool sendEnabledUnderTheBox = false;
    BoxCloser closer([&] { sendEnabledUnderTheBox = form->SendButton->isEnabled(); });

    form->Gate->setEditText(decoded(kNoHostGate));
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(1));
    EXPECT_EQ(closer.boxes()[0].text, "No address specified.");
    EXPECT_EQ(closer.boxes()[0].title, Application::instance().title());
    EXPECT_EQ(closer.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(closer.boxes()[0].buttons, 1);
    EXPECT_TRUE(sendEnabledUnderTheBox);

    // refused in the background, after Send has returned
    form->Gate->setCurrentIndex(form->Gate->findText("Refused"));
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(2));
    EXPECT_EQ(closer.boxes()[1].text, "Asynchronous socket error 111.");
    EXPECT_EQ(closer.boxes()[1].icon, QMessageBox::Critical);

    form->Gate->setEditText("Loop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }, 5000));
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_TRUE(requests()[0].starts_with("POST /sms HTTP/1.0\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }, 5000));
}

// A Send that did nothing without a word would tell the user that the message went out.
TEST_F(MainWindow, AGateTextThatNamesNoGateSendsNothingAndSaysSo) {
    QTest::keyClicks(form->PhoneNum, "89021");
    form->Gate->setEditText("LOOP");
    BoxCloser closer;
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(1));
    EXPECT_EQ(closer.boxes()[0].text, QStringLiteral("No gate named \"LOOP\""));
    EXPECT_FALSE(waitForRequests(1, 300));
    EXPECT_TRUE(form->SendButton->isEnabled());
}

// A number of the stop list is refused with a message, written either way; the next number
// goes.
TEST_F(MainWindow, ANumberOfTheStopListIsRefusedWithAMessage) {
    const TempDirectory config;
    std::filesystem::create_directories(config.path() / "telvoro");
    config.write("telvoro/stoplist", "# asked on 2 May\n+7 902 100-00-01\n");
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    BoxCloser closer;
    type(form->PhoneNum, "89021000001");
    ASSERT_EQ(form->Gate->currentText(), "Loop");
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(1));
    EXPECT_EQ(closer.boxes()[0].text,
              QStringLiteral("89021000001 is on the stop list: no message is sent to it."));
    EXPECT_EQ(closer.boxes()[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(waitForRequests(1, 300));
    EXPECT_TRUE(form->SendButton->isEnabled());

    QTest::keyClick(form->PhoneNum, Qt::Key_Backspace);
    type(form->PhoneNum, "2");
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    EXPECT_TRUE(waitForRequests(1));
    ::unsetenv("XDG_CONFIG_HOME");
}

// The counter left of Send, through gates that fix the coding or limit the parts.
class SmsCounter : public WindowFixture {
protected:
    [[nodiscard]] std::string moreGates() const override {
        const auto at = [&](std::string_view name, std::initializer_list<std::string_view> keys) {
            return loopbackGateSection(name, gate.port(), {"textfield=text"}, kCrLf) +
                   keyLines(keys, kCrLf);
        };
        return at("Seven", {"coding=gsm7"}) + at("Narrow", {"maxparts=1"}) +
               at("Bytes", {"coding=8bit", "encoding=UTF16"});
    }
    [[nodiscard]] QString shown() const { return form->SmsCounter->text(); }
    [[nodiscard]] QString tip() const { return form->SmsCounter->toolTip(); }
    [[nodiscard]] QColor colour() const {
        return form->SmsCounter->palette().color(QPalette::WindowText);
    }
};

TEST_F(SmsCounter, FollowsEveryEditOfTheMessage) {
    EXPECT_EQ(shown(), QStringLiteral("160 left · 1 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("GSM-7, 0 of 160 in 1 part"));
    EXPECT_TRUE(form->SmsCounter->isVisible());

    type(form->SMSText, QStringLiteral("Hi"));
    QTest::keyClick(form->SMSText, Qt::Key_Return); // CR LF
    EXPECT_EQ(shown(), QStringLiteral("156 left · 1 SMS"));
    type(form->SMSText, QString::fromUtf8("Ж"));
    EXPECT_EQ(shown(), QStringLiteral("65 left · 1 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("UCS-2, 5 of 70 in 1 part"));

    form->SMSText->setPlainText(QString(71, QChar(u'Ж')));
    EXPECT_EQ(shown(), QStringLiteral("63 left · 2 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("UCS-2, 71 of 134 in 2 parts"));
    form->SMSText->moveCursor(QTextCursor::End);
    QTest::keyClick(form->SMSText, Qt::Key_Backspace);
    EXPECT_EQ(shown(), QStringLiteral("0 left · 1 SMS"));

    form->SMSText->clear();
    EXPECT_EQ(shown(), QStringLiteral("160 left · 1 SMS"));
}

TEST_F(SmsCounter, FollowsTheGatesCodingAsTheGateChanges) {
    const QColor normal = form->GroupBox1->palette().color(QPalette::WindowText);
    form->SMSText->setPlainText(QString(71, QChar(u'Ж')));
    form->Gate->setEditText(QStringLiteral("Seven"));
    EXPECT_EQ(shown(), QStringLiteral("89 left · 1 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("GSM-7, 71 of 160 in 1 part, 71 sent as ?"));

    // detection puts its gates into the list, the first chosen: Loop, of no coding of its own
    QTest::keyClicks(form->PhoneNum, "8902");
    ASSERT_EQ(form->Gate->currentText(), "Loop");
    EXPECT_EQ(shown(), QStringLiteral("63 left · 2 SMS"));
    EXPECT_EQ(colour(), normal);

    // a coding that cannot be counted shows nothing, and says why
    form->Gate->setEditText(QStringLiteral("Bytes"));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(tip(), QStringLiteral("Found error in codepage settings"));
}

// Over the limit the counter warns, and Send refuses in the error box before anything goes out.
TEST_F(SmsCounter, WarnsOfATextOverTheGatesLimitWhichSendRefuses) {
    const QColor normal = form->GroupBox1->palette().color(QPalette::WindowText);
    form->Gate->setEditText(QStringLiteral("Narrow"));
    form->SMSText->setPlainText(QString(70, QChar(u'Ж')));
    EXPECT_EQ(colour(), normal);

    type(form->SMSText, QString::fromUtf8("Ж"));
    EXPECT_EQ(shown(), QStringLiteral("63 left · 2 SMS"));
    EXPECT_EQ(colour(), warningColour(form->GroupBox1->palette()));
    EXPECT_NE(colour(), normal);

    BoxCloser closer;
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(1));
    EXPECT_EQ(closer.boxes()[0].text,
              QStringLiteral("The message needs 2 SMS; gate Narrow takes at most 1."));
    EXPECT_EQ(closer.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(waitForRequests(1, 300));
    EXPECT_TRUE(form->SendButton->isEnabled());

    form->SMSText->moveCursor(QTextCursor::End);
    QTest::keyClick(form->SMSText, Qt::Key_Backspace);
    EXPECT_EQ(colour(), normal);
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    EXPECT_TRUE(waitForRequests(1));
}

// The two items that make a message fit fewer SMS, on the counter's context menu and on the
// message field's: what they save in the counter's tooltip, kept for the next window, and the
// message sent as they make it. Latin letters alone make «Ж…» longer in UCS-2; with plain
// quotes it fits one SMS of GSM-7.
TEST_F(SmsCounter, LatinLettersAndPlainQuotesFromEitherMenu) {
    EXPECT_EQ(form->SmsCounter->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> items = form->SmsCounter->actions();
    ASSERT_EQ(items.size(), 2);
    QAction* latin = items[0];
    QAction* plain = items[1];
    EXPECT_EQ(latin->text(), QStringLiteral("Send in Latin letters"));
    EXPECT_EQ(plain->text(), QStringLiteral("Plain quotes and dashes"));
    for (const QAction* item : items) {
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked()) << "nothing changes a text unless asked";
    }

    form->SMSText->setPlainText(QString::fromUtf8("«") + QString(70, QChar(u'Ж')) +
                                QString::fromUtf8("»"));
    EXPECT_EQ(shown(), QStringLiteral("62 left · 2 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("UCS-2, 72 of 134 in 2 parts"));

    latin->trigger();
    EXPECT_EQ(shown(), QStringLiteral("59 left · 3 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("UCS-2, 142 of 201 in 3 parts\n"
                                    "In Latin letters: 2 SMS without them"));

    // the message field's own menu, and the same two items after it
    const QPoint at = form->SMSText->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                            form->SMSText->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form->SMSText->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> all = menu->actions();
    ASSERT_GT(all.size(), 3);
    EXPECT_TRUE(all[all.size() - 3]->isSeparator());
    EXPECT_EQ(all[all.size() - 2], latin);
    EXPECT_TRUE(latin->isChecked());
    EXPECT_EQ(all.back(), plain);
    EXPECT_TRUE(std::ranges::any_of(
        all, [](const QAction* item) { return item->text().contains(QStringLiteral("Paste")); }));
    plain->trigger();
    menu->close();
    EXPECT_EQ(shown(), QStringLiteral("18 left · 1 SMS"));
    EXPECT_EQ(tip(), QStringLiteral("GSM-7, 142 of 160 in 1 part\n"
                                    "In Latin letters: 2 SMS without them\n"
                                    "Plain quotes and dashes: 3 SMS without them"));

    // kept for the next window
    const TextOptionActions next;
    EXPECT_TRUE(next.options().latin);
    EXPECT_TRUE(next.options().plain);

    // the message goes out as the counter counted it
    type(form->PhoneNum, "8902");
    ASSERT_EQ(form->Gate->currentText(), "Loop");
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(waitForRequests(1));
    std::string latinText; // a word of capitals only
    for (int i = 0; i < 70; ++i) {
        latinText += "ZH";
    }
    EXPECT_TRUE(requests()[0].ends_with("&body=%22" + latinText + "%22\r\n")) << requests()[0];

    // cleared, the text goes as it stands again
    latin->trigger();
    plain->trigger();
    EXPECT_EQ(tip(), QStringLiteral("UCS-2, 72 of 134 in 2 parts"));
    EXPECT_FALSE(TextOptionActions().options().any());
}

// The status line beside Send, against gates that answer in each way a gate of today does.
class StatusLine : public WindowFixture {
protected:
    [[nodiscard]] std::string moreGates() const override {
        std::string sections;
        for (const auto& [name, port] :
             {std::pair{"Silent", silent.port()}, std::pair{"Forbidding", forbidding.port()},
              std::pair{"Verbose", verbose.port()}, std::pair{"Redirecting", redirecting.port()},
              std::pair{"Twice", gate.port()}, std::pair{"Twice", gate.port()}}) {
            sections += loopbackGateSection(name, port, {"textfield=text"}, kCrLf);
        }
        // gates that echo the secret that they were sent
        for (const auto& [name, port] :
             {std::pair{"Echoing", echoing.port()}, std::pair{"Moving", moving.port()}}) {
            sections += loopbackGateSection(
                name, port,
                {"path=/sms?psw={secret}", "secret=env:TELVORO_WINDOW_SECRET", "textfield=text"},
                kCrLf);
        }
        return sections +
               loopbackGateSection("Counting", counting.port(),
                                   {"okstatus=201", "replyjson=/status=queued", "messageid=/id"},
                                   kCrLf) +
               loopbackGateSection("Cut", cut.port(), {"messageid=/id"}, kCrLf) +
               loopbackGateSection("CutJson", cut.port(), {"replyjson=/status=queued"}, kCrLf);
    }

    // One send through the gate named `gateName`, by a click, and the wait for its outcome.
    void sendThrough(const char* gateName) {
        form->Gate->setEditText(QString::fromLatin1(gateName));
        QTest::mouseClick(form->SendButton, Qt::LeftButton);
    }
    [[nodiscard]] bool settled() const {
        return QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }, 5000);
    }
    [[nodiscard]] QString shown() const { return form->StatusLine->text(); }
    [[nodiscard]] QColor colour() const {
        return form->StatusLine->palette().color(QPalette::WindowText);
    }
    [[nodiscard]] QColor usualColour() const {
        return form->GroupBox1->palette().color(QPalette::WindowText);
    }

    LoopbackGate silent{GateBehaviour{.answer = std::string()}};
    LoopbackGate forbidding{
        GateBehaviour{.answer = "HTTP/1.1 403 Forbidden\r\nContent-length: 0\r\n\r\n"}};
    LoopbackGate verbose{GateBehaviour{.answer = "HTTP/1.1 200 OK, and thank you for using the "
                                                 "messaging service of the Northwind company\r\n"
                                                 "\r\n"}};
    LoopbackGate redirecting{GateBehaviour{
        .answer = "HTTP/1.1 302 Found\r\nLocation: /login?next=1\r\nContent-Length: 0\r\n\r\n"}};
    LoopbackGate echoing{GateBehaviour{.answer = "HTTP/1.1 200 Sent with key TopSecret42\r\n"
                                                 "Content-Length: 0\r\n\r\n"}};
    LoopbackGate moving{GateBehaviour{
        .answer = "HTTP/1.1 301 Moved Permanently\r\nLocation: "
                  "https://127.0.0.1/sms?psw=TopSecret42\r\nContent-Length: 0\r\n\r\n"}};
    LoopbackGate counting{GateBehaviour{.answer =
                                            "HTTP/1.1 201 Created\r\nContent-Length: 34\r\n"
                                            "\r\n{\"status\": \"queued\", \"id\": \"A-17\"}"}};
    // the same, its body short of its length
    LoopbackGate cut{GateBehaviour{.answer = "HTTP/1.1 200 OK\r\nContent-Length: 90\r\n"
                                             "\r\n{\"status\": \"queued\", \"id\": \"A-17\"}"}};
};

TEST_F(StatusLine, SaysSendingThenWhatTheGateAnswered) {
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(form->StatusLine->parentWidget(), form->GroupBox1);
    EXPECT_GE(form->StatusLine->x(), form->SendButton->geometry().right());
    EXPECT_LE(form->StatusLine->geometry().right(), form->GroupBox1->contentsRect().right());

    sendThrough("Loop");
    EXPECT_EQ(shown(), QStringLiteral("Sending…"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown(), QStringLiteral("Sent: HTTP/1.0 200 OK"));
    EXPECT_EQ(form->StatusLine->toolTip(), QStringLiteral("HTTP/1.0 200 OK"));
    EXPECT_EQ(colour(), usualColour());
}

// The gate's id for the message is the tooltip's; the status line keeps to the status, which
// already fills its width.
TEST_F(StatusLine, ShowsTheGatesIdForTheMessageInTheTooltip) {
    sendThrough("Counting");
    ASSERT_TRUE(settled());
    // cut to fit, as a gate's words may be
    EXPECT_TRUE(QStringLiteral("Sent: HTTP/1.1 201 Created")
                    .startsWith(shown().chopped(shown().endsWith(QChar(0x2026)) ? 1 : 0)))
        << shown().toStdString();
    EXPECT_EQ(form->StatusLine->toolTip(), QStringLiteral("HTTP/1.1 201 Created, id A-17"));
}

// A gate that closed without a word, or sent its user elsewhere, may or may not have taken
// the message: the status line says so in the warning colour, the tooltip why.
TEST_F(StatusLine, SaysNotConfirmedInTheWarningColour) {
    const struct {
        const char* gate;
        QString status;
        QString tooltip;
    } cases[] = {
        {"Silent", QStringLiteral("Not confirmed"), QStringLiteral("Not confirmed: no answer")},
        {"Redirecting", QStringLiteral("Not confirmed: 302 Found"),
         QStringLiteral("Not confirmed: HTTP/1.1 302 Found, to /login?next=1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        sendThrough(c.gate);
        ASSERT_TRUE(settled());
        // the gate's words may be cut to fit
        EXPECT_TRUE(c.status.startsWith(shown().chopped(shown().endsWith(QChar(0x2026)) ? 1 : 0)))
            << shown().toStdString();
        EXPECT_EQ(form->StatusLine->toolTip(), c.tooltip);
        EXPECT_EQ(colour(), warningColour(form->GroupBox1->palette()));
        EXPECT_NE(colour(), usualColour());
    }
    sendThrough("Loop");
    ASSERT_TRUE(settled());
    EXPECT_EQ(colour(), usualColour());
}

// An answer that the gate cut says so: where its status alone decides, after it; where a rule
// had to read the body, as the reason it is not confirmed.
TEST_F(StatusLine, SaysWhenTheGateCutTheAnswer) {
    const struct {
        const char* gate;
        QString status;
        QString tooltip;
    } cases[] = {
        {"Cut", QStringLiteral("Sent: HTTP/1.1 200 OK (answer cut)"),
         QStringLiteral("HTTP/1.1 200 OK (answer cut)")},
        {"CutJson", QStringLiteral("Not confirmed: 200 OK (answer cut)"),
         QStringLiteral("Not confirmed: the answer was cut")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        sendThrough(c.gate);
        ASSERT_TRUE(settled());
        // the gate's words may be cut to fit
        EXPECT_TRUE(c.status.startsWith(shown().chopped(shown().endsWith(QChar(0x2026)) ? 1 : 0)))
            << shown().toStdString();
        EXPECT_EQ(form->StatusLine->toolTip(), c.tooltip);
    }
}

// A long status line is cut to the space there is; the tooltip holds it whole.
TEST_F(StatusLine, CutsALongStatusLineToFitAndKeepsItWholeInTheTooltip) {
    sendThrough("Verbose");
    ASSERT_TRUE(settled());
    const QString whole = QStringLiteral("HTTP/1.1 200 OK, and thank you for using the messaging "
                                         "service of the Northwind company");
    EXPECT_EQ(form->StatusLine->toolTip(), whole);
    ASSERT_TRUE(shown().endsWith(QChar(0x2026)));
    EXPECT_TRUE((QStringLiteral("Sent: ") + whole).startsWith(shown().chopped(1)));
    EXPECT_GT(shown().size(), 10);
    EXPECT_LE(form->StatusLine->fontMetrics().horizontalAdvance(shown()),
              form->StatusLine->width());
}

// A rejection is a failure like any other: the error box says what the gate answered, and
// the status line claims nothing; the next Send starts afresh.
TEST_F(StatusLine, ARejectionGoesToTheErrorBoxAndClearsTheStatusLine) {
    BoxCloser closer;
    sendThrough("Forbidding");
    ASSERT_TRUE(closer.waitForBoxes(1));
    EXPECT_EQ(closer.boxes()[0].text, QStringLiteral("Gate Forbidding answered \"HTTP/1.1 403 "
                                                     "Forbidden\""));
    EXPECT_TRUE(shown().isEmpty());

    ASSERT_TRUE(settled());
    sendThrough("Loop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().startsWith("Sent:"); }, 5000));
    sendThrough("Refused");
    EXPECT_EQ(shown(), QStringLiteral("Sending…"));
    ASSERT_TRUE(closer.waitForBoxes(2));
    EXPECT_TRUE(shown().isEmpty());
}

// A file of authorities that is a FIFO nobody writes to once froze the window for ever: it
// is never read now, and the window answers at once with its error box.
class FifoAuthorities : public WindowFixture {
protected:
    [[nodiscard]] std::string moreGates() const override {
        return loopbackGateSection("Fifo", refusing.port(), {"tls=1", "cafile=" + fifo}, kCrLf);
    }

    TempDirectory place;
    std::string fifo = [this] {
        const std::string path = place.withSeparator() + "authorities";
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }();
};

TEST_F(FifoAuthorities, ACafileThatIsAFifoNeitherHangsNorFreezesTheWindow) {
    BoxCloser closer;
    form->Gate->setEditText(QStringLiteral("Fifo"));
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    ASSERT_TRUE(closer.waitForBoxes(1, 2000));
    EXPECT_EQ(
        closer.boxes()[0].text,
        QString::fromStdString("cafile " + fifo + " is not a regular file of at most 1 MiB."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->SendButton->isEnabled(); }, 1000));
}

// A second press while the first one's message is under way sends nothing: each is a paid
// message. Send comes back once the gate has answered.
TEST_F(StatusLine, OnePressSendsOnceHoweverOftenSendIsPressed) {
    form->SendButton->setFocus();
    sendThrough("Loop");
    EXPECT_FALSE(form->SendButton->isEnabled());
    QTest::mouseClick(form->SendButton, Qt::LeftButton);
    press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(waitForRequests(2, 300));
    EXPECT_EQ(requests().size(), 1u);
    // the focus is back where the user left it
    EXPECT_EQ(QApplication::focusWidget(), form->SendButton);
}

// Two gates of one name are two attempts of one press: the status line waits for both, and
// the tooltip lists each.
TEST_F(StatusLine, ListsEveryAttemptOfAPressInTheTooltip) {
    sendThrough("Twice");
    EXPECT_EQ(shown(), QStringLiteral("Sending…"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(shown(), QStringLiteral("Sent: HTTP/1.0 200 OK"));
    EXPECT_EQ(form->StatusLine->toolTip(), QStringLiteral("HTTP/1.0 200 OK\nHTTP/1.0 200 OK"));
}

// What a gate echoes of the secret is masked in the status line and its tooltip, as in every
// other place that its words reach.
TEST_F(StatusLine, MasksTheSecretThatTheGateEchoes) {
    struct Secret {
        Secret() { ::setenv("TELVORO_WINDOW_SECRET", "TopSecret42", 1); }
        ~Secret() { ::unsetenv("TELVORO_WINDOW_SECRET"); }
        Secret(const Secret&) = delete;
        Secret& operator=(const Secret&) = delete;
    } secret;
    const struct {
        const char* gate;
        QString status;
        QString tooltip;
    } cases[] = {
        {"Echoing", QStringLiteral("Sent: HTTP/1.1 200 Sent with key ***********"),
         QStringLiteral("HTTP/1.1 200 Sent with key ***********")},
        {"Moving", QStringLiteral("Not confirmed: 301 Moved Permanently"),
         QStringLiteral("Not confirmed: HTTP/1.1 301 Moved Permanently, to "
                        "https://127.0.0.1/sms?psw=***********; the gate moved to https: set "
                        "tls=1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gate);
        sendThrough(c.gate);
        ASSERT_TRUE(settled());
        // the gate's words may be cut to fit
        EXPECT_TRUE(c.status.startsWith(shown().chopped(shown().endsWith(QChar(0x2026)) ? 1 : 0)))
            << shown().toStdString();
        EXPECT_EQ(form->StatusLine->toolTip(), c.tooltip);
    }
}

} // namespace
} // namespace telvoro::testing
