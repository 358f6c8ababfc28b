#include "BoxCloser.h"
#include "TextFit.h"
#include "WindowFixture.h"
#include "cyrcoder/Windows1251.h"
#include "ui/TextOptionActions.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

// The windows as a user whose system speaks Russian sees them (this binary runs under
// LANG=ru_RU.UTF-8).
namespace telvoro::testing {
namespace {

using RussianWindow = WindowFixture;

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

TEST_F(RussianWindow, ShowsEveryTextInRussianAndWhole) {
    EXPECT_EQ(form->windowTitle(), "Telvoro"); // the program's name
    EXPECT_EQ(form->Label1->text(), utf8("Телефон"));
    EXPECT_EQ(form->Label2->text(), utf8("Оператор"));
    EXPECT_EQ(form->Label3->text(), utf8("Шлюз"));
    EXPECT_EQ(form->isRus->text(), utf8("Русский"));
    EXPECT_EQ(form->isFlash->text(), "Flash SMS");
    EXPECT_EQ(form->SendButton->text(), utf8("&Отправить"));
    EXPECT_EQ(TForm1::tr("Sending…"), utf8("Отправка…"));
    EXPECT_EQ(TForm1::tr("Not confirmed"), utf8("Не подтверждено"));
    EXPECT_EQ(TForm1::tr("Not confirmed: %1", "status line"), utf8("Не подтв.: %1"));
    EXPECT_EQ(TForm1::tr("Not confirmed: %1"), utf8("Не подтверждено: %1"));
    EXPECT_EQ(form->HistoryLabel->text(), utf8("История"));
    EXPECT_EQ(TForm1::tr("History not saved"), utf8("История не записана"));
    EXPECT_EQ(form->SmsCounter->text(), utf8("осталось 160 · 1 SMS"));
    EXPECT_EQ(form->SmsCounter->toolTip(), utf8("GSM-7, 0 из 160, одна часть"));
    // a hundred SMS and more: what may not fit loses its start, never the SMS
    form->SMSText->setPlainText(QString(10'000, QChar(u'Ж')));
    EXPECT_TRUE(form->SmsCounter->text().endsWith(utf8(" · 150 SMS")));
    EXPECT_LE(form->SmsCounter->fontMetrics().horizontalAdvance(form->SmsCounter->text()),
              form->SmsCounter->width());
    EXPECT_EQ(form->SmsCounter->toolTip(), utf8("UCS-2, 10000 из 10050, частей: 150"));
    form->SMSText->clear();
    expectTextsFit(*form);
    // the items of the counter's and the message field's menus, and what they save
    EXPECT_EQ(form->TextActions->LatinLetters->text(), utf8("Отправлять латиницей"));
    EXPECT_EQ(form->TextActions->PlainPunctuation->text(), utf8("Простые кавычки и тире"));
    form->SMSText->setPlainText(utf8("«Ёж»"));
    form->TextActions->LatinLetters->trigger();
    form->TextActions->PlainPunctuation->trigger();
    EXPECT_EQ(form->SmsCounter->toolTip(), utf8("GSM-7, 5 из 160, одна часть\n"
                                                "Латиницей: без неё 1 SMS\n"
                                                "Простые кавычки и тире: без них 1 SMS"));
    form->SMSText->clear();

    EXPECT_EQ(about->windowTitle(), utf8("О программе"));
    EXPECT_EQ(about->Version->text(), utf8("Версия " TELVORO_VERSION));
    EXPECT_EQ(about->Credit->text(), utf8("Разработка: проект Telvoro"));
    EXPECT_EQ(about->Label1->text(), utf8("Пишите на telvoro@example.org"));
    EXPECT_EQ(about->OKButton->text(), "OK");
    expectTextsFit(*about);
}

// The accelerator is the translation's: Alt+О from anywhere, О alone where no text is typed.
TEST_F(RussianWindow, SendsByTheTranslatedAcceleratorAndKeepsTheSystemsMessage) {
    const auto cyrillicO = static_cast<Qt::Key>(QChar(u'О').unicode());
    const struct {
        const char* name;
        QWidget* focus;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } cases[] = {
        {"Alt+O in the message", form->SMSText, Qt::AltModifier, true},
        {"O on Russian", form->isRus, Qt::NoModifier, true},
        {"O in the phone number", form->PhoneNum, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->Gate->setEditText(QString::fromStdString(fromWindows1251(kNoHostGate)));
        c.focus->setFocus();
        BoxCloser closer;
        // a key of no ASCII letter, with the text that the keyboard gives it
        QTest::sendKeyEvent(QTest::Click, form->windowHandle(), cyrillicO, utf8("о"), c.modifiers);
        closer.waitForBoxes(1, 400);
        ASSERT_EQ(closer.boxes().size(), c.sends ? 1U : 0U);
        if (c.sends) {
            // the system's own words, which users and scripts match, stay as they are
            EXPECT_EQ(closer.boxes()[0].text, "No address specified.");
        }
    }
}

} // namespace
} // namespace telvoro::testing
