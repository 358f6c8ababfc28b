#pragma once

#include "GateFixture.h"
#include "LoopbackGate.h"
#include "TempDirectory.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace telvoro::testing {

// Windows-1251 bytes of the names that the catalogues below use.
inline const std::string kRekaTelecom = "\xD0\xE5\xEA\xE0 Telecom";         // Река Telecom
inline const std::string kNoHostGate = "\xC1\xE5\xE7 \xF5\xEE\xF1\xF2\xE0"; // Без хоста

// The main window and the About box on catalogues of three gates: Loop (KOI8-R) on a
// loopback gate that answers as gates of today do, one with no host, and Refused, on a port
// where nobody listens. Numbers with
// 8902 belong to Река Telecom, which reaches all three. The window is shown and active.
class WindowFixture : public ::testing::Test {
protected:
    // the line end of the catalogues, as a catalogue saved on Windows has it
    static constexpr std::string_view kCrLf = "\r\n";

    void SetUp() override {
        m_catalogues.write("opsoses.ini",
                           keyLines({"[" + kRekaTelecom + "]", "prefixescount=1", "prefix_1=8902",
                                     "supportedgatescount=3", "gate_1=Loop",
                                     "gate_2=" + kNoHostGate, "gate_3=Refused"},
                                    kCrLf));
        m_catalogues.write(
            "gates.ini",
            loopbackGateSection("Loop", gate.port(),
                                {"path=/sms", "russian=lang=ru", "flash=flash=1", "numberfield=to",
                                 "textfield=body", "encoding=KOI8R"},
                                kCrLf) +
                gateSection(kNoHostGate, {"textfield=text", "encoding=CP1251"}, kCrLf) +
                loopbackGateSection("Refused", refusing.port(),
                                    {"textfield=text", "encoding=CP1251"}, kCrLf) +
                moreGates());
        form = std::make_unique<TForm1>(m_catalogues.withSeparator());
        about = std::make_unique<TAboutBox>();
        Form1 = form.get();
        AboutBox = about.get();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void TearDown() override {
        AboutBox = nullptr;
        Form1 = nullptr;
    }

    // Further sections of gates.ini, for a test that needs gates of its own.
    [[nodiscard]] virtual std::string moreGates() const { return {}; }

    // The control that has the focus, a combo box standing for its line edit.
    [[nodiscard]] static QWidget* focused() {
        QWidget* widget = QApplication::focusWidget();
        if (auto* combo =
                qobject_cast<QComboBox*>(widget != nullptr ? widget->parentWidget() : nullptr)) {
            return combo;
        }
        return widget;
    }

    // Types `text` into `widget` key by key, any character included.
    static void type(QWidget* widget, const QString& text) {
        for (const QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        }
    }

    // A key as the window system delivers it, to the window's focus or its shortcuts.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }

    // Lets the event loop run until the gate has ended `count` connections, at most
    // `timeoutMs`; then the requests it received, in order.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return gate.ended() >= count; }, timeoutMs);
    }
    [[nodiscard]] std::vector<std::string> requests() const {
        std::vector<std::string> received;
        for (const auto& connection : gate.connections()) {
            received.push_back(connection.received);
        }
        return received;
    }

    // Where the catalogues are, ending in its separator.
    [[nodiscard]] std::string catalogueDirectory() const { return m_catalogues.withSeparator(); }

    LoopbackGate gate;
    RefusingPort refusing;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAboutBox> about;

private:
    TempDirectory m_catalogues;
};

} // namespace telvoro::testing
