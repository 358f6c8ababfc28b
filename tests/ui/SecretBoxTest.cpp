// The window's send through a gate whose secret is kept in the keyring: the secret box when
// the keyring holds none, Cancel, and the sends after it.

#include "ui/SecretBox.h"

#include "SessionKeyring.h"
#include "WindowFixture.h"
#include "secrets/Keyring.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace telvoro::testing {
namespace {

// While it lives, answers each secret box that opens with `answer`, as the user would, and
// counts them.
class SecretBoxAnswer {
public:
    explicit SecretBoxAnswer(std::function<void(SecretBox&)> answer) : m_answer(std::move(answer)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<SecretBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->isVisible() && box != m_answered) {
                m_answered = box;
                ++boxes;
                m_answer(*box);
            }
        });
        m_timer.start(5);
    }

    int boxes = 0;

private:
    std::function<void(SecretBox&)> m_answer;
    QPointer<SecretBox> m_answered;
    QTimer m_timer;
};

// The window with a gate [Keyed] on the loopback gate, whose secret is kept in a keyring of
// the test's own.
class KeyringWindow : public WindowFixture {
protected:
    KeyringWindow() {
        // before the window's first look at the bus
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(keyring.address()));
    }

    [[nodiscard]] std::string moreGates() const override {
        return loopbackGateSection("Keyed", gate.port(),
                                   {"path=/api", R"(body={"to": "{number}", "text": "{text}"})",
                                    "bodyformat=json", "encoding=UTF8", "user=alice",
                                    "secret=keyring", "headerscount=1",
                                    "header_1=Authorization: Basic {basic}"},
                                   kCrLf);
    }

    void send() {
        form->Gate->setEditText(QStringLiteral("Keyed"));
        QTest::mouseClick(form->SendButton, Qt::LeftButton);
    }

    // The request of a send of "hi" to 89021, `basic` the base64 of "alice:" and the secret.
    static std::string request(const std::string& basic) {
        const std::string body = R"({"to": "89021", "text": "hi"})";
        return "POST /api HTTP/1.0\r\nContent-type: application/json\r\nReferer: "
               "127.0.0.1\r\nAuthorization: Basic " +
               basic + "\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    SessionKeyring keyring;
};

TEST_F(KeyringWindow, AsksForAMissingSecretAndCancelSendsNothing) {
    type(form->SMSText, QStringLiteral("hi"));
    type(form->PhoneNum, QStringLiteral("89021"));
    bool masked = false;
    bool remembering = false;
    bool okBeforeTyping = true;
    SecretBoxAnswer cancel([&](SecretBox& box) {
        masked = box.SecretEdit->echoMode() == QLineEdit::Password;
        remembering = box.RememberBox->isChecked();
        okBeforeTyping = box.Buttons->button(QDialogButtonBox::Ok)->isEnabled();
        EXPECT_TRUE(box.Prompt->text().contains(QStringLiteral("Keyed")));
        box.Buttons->button(QDialogButtonBox::Cancel)->click();
    });
    send();
    EXPECT_EQ(cancel.boxes, 1);
    EXPECT_TRUE(masked);
    EXPECT_TRUE(remembering);
    EXPECT_FALSE(okBeforeTyping);
    EXPECT_FALSE(waitForRequests(1, 300));
    EXPECT_TRUE(form->StatusLine->text().isEmpty());
    EXPECT_TRUE(form->SendButton->isEnabled());
    EXPECT_EQ(keyring::read("Keyed"), std::nullopt);
}

TEST_F(KeyringWindow, SendsWithTheSecretTypedAndRemembersItWhenTicked) {
    type(form->SMSText, QStringLiteral("hi"));
    type(form->PhoneNum, QStringLiteral("89021"));
    bool remember = false;
    SecretBoxAnswer answer([&](SecretBox& box) {
        type(box.SecretEdit, QStringLiteral("open sesame"));
        box.RememberBox->setChecked(remember);
        box.Buttons->button(QDialogButtonBox::Ok)->click();
    });
    // base64 of "alice:open sesame"
    const std::string basic = "YWxpY2U6b3BlbiBzZXNhbWU=";

    send();
    ASSERT_TRUE(waitForRequests(1));
    EXPECT_EQ(requests()[0], request(basic));
    EXPECT_EQ(keyring::read("Keyed"), std::nullopt) << "stored, though not asked to";

    remember = true;
    send();
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(answer.boxes, 2);
    EXPECT_EQ(keyring::read("Keyed"), std::optional<std::string>("open sesame"));

    // from the keyring, without a box
    send();
    ASSERT_TRUE(waitForRequests(3));
    EXPECT_EQ(answer.boxes, 2);
    EXPECT_EQ(requests()[2], request(basic));
    EXPECT_FALSE(form->StatusLine->text().contains(QStringLiteral("sesame")));
}

} // namespace
} // namespace telvoro::testing
