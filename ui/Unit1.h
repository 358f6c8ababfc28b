#pragma once

#include "answer/Outcome.h"
#include "cyrcoder/CyrCoder.h"
#include "dispatch/FormEncoder.h"
#include "dispatch/MessageValues.h"
#include "history/AttemptRecord.h"
#include "history/SendRecorder.h"
#include "letters/TextOptions.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace telvoro {

class AsyncClientSocket;
class ReportReceiver;
class ClickLabel;
class GateAttempt;
class TAboutBox;
class TextOptionActions;
struct AttemptReport;

// The main window: the message, the phone number, the operator found for it, the gate and
// the two options, and Send. Its handlers hold no logic: each forwards to the logic through
// the window values (readValues and writeValues), and an error that leaves one goes to the
// application's error box, after which the window stays usable.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the controls and components with their settings, then runs FormCreate, which
    // loads the catalogues from `catalogueDirectory` (ending in its separator; the program
    // directory in the program). An error of FormCreate goes to the error box and the window
    // is created all the same. The window stays hidden.
    explicit TForm1(std::string catalogueDirectory, QWidget* parent = nullptr);
    ~TForm1() override;

    QPlainTextEdit* SMSText;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QLineEdit* PhoneNum;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Operator;
    QComboBox* Gate;
    QLabel* Label3;
    QPushButton* SendButton;
    FormEncoder NMURL1;
    AsyncClientSocket* ClientSocket1;
    ClickLabel* Label4;
    TCyrCoder CyrCoder1;
    QCheckBox* isRus;
    QCheckBox* isFlash;
    // Right of Send: what became of the latest press of Send, "Sending…" while it is under
    // way, then its least good outcome ("Sent: " or, in the warning colour, "Not confirmed"
    // and the gate's status, cut to fit); empty after a rejection or a failure, which the
    // error box reports. The tooltip holds each attempt's whole text, one a line, and the
    // reports of its messages as they come while it still shows that press ("Delivered to
    // the phone 14:32 (DELIVRD)"), a line each.
    QLabel* StatusLine;
    // Left of Send: how long the message is in SMS through the gate that the gate text names
    // (by the automatic rule when none bears the name): "41 left · 1 SMS", in the warning
    // colour when the message needs more SMS than a gate of the name takes; the tooltip names
    // the coding and the units ("UCS-2, 71 of 134 in 2 parts"). Follows every edit of the
    // message and every change of the gate. With "Send in Latin letters" or "Plain quotes and
    // dashes" ticked, it counts the message as it goes out, and the tooltip says, a line
    // each, how many SMS it would take without them ("In Latin letters: 2 SMS without
    // them").
    QLabel* SmsCounter;
    // The two items of the counter's and the message field's context menus that make the
    // message fit fewer SMS; the message goes out, and the record keeps it, as they make it.
    TextOptionActions* TextActions;
    // Below the status line: "History", drawn as a link is, which opens the history box
    // (HistoryBox) as Ctrl+H does from anywhere in the window.
    ClickLabel* HistoryLabel;

    // Loads both catalogues into the program's catalogue; a missing file gets its message
    // box and issues the ending request. Raises only what loading raises.
    void varinit();
    // Composes the requests for the gates that the gate text names and starts their
    // connections; a keyring secret that the keyring lacks is asked for in the secret box
    // first, and its Cancel sends nothing. Raises "No gate named ..." when no gate bears that
    // name, and what the keyring, composition or activation raises.
    void sendmessage();

    // One press of Send: sendmessage runs with Send disabled until every attempt that the
    // press started has its outcome, so that a second press cannot send the same message
    // twice. An error that sendmessage raises goes on, once the record keeps it as an attempt
    // that sent nothing. A record that cannot be written is said once, "History not saved" in
    // the status line at the end of its press, the reason in the tooltip.
    void SendButtonClick();
    void FormCreate();
    // Operator detection on the phone number: rewrites the operator and the gate list and
    // text.
    void PhoneNumChange();
    // Writes the attempt's request; the socket then awaits the gate's answer.
    void ClientSocket1Connect(AsyncClientSocket* Sender, GateAttempt* Socket);
    // An attempt of the press under way has its outcome, which the record keeps; a
    // rejection's or failure's message then goes to the error box.
    void ClientSocket1AttemptEnded(const AttemptReport& report);
    // Every attempt has its outcome: the status line shows the press's, and Send is enabled.
    void ClientSocket1Idle();
    // Shows the About box modally; its result is not used.
    void Label4DblClick();
    // Shows the history box modally; a record chosen there puts its number into the phone
    // field (detection follows) and its text, where the record kept one, into the message.
    void HistoryLabelClick();

    // What the logic sees of the window, every text in Windows-1251 (a character that
    // Windows-1251 lacks reads as "?").
    [[nodiscard]] MessageValues readValues() const;
    // Shows what the logic writes: the operator name, the gate list and text, and whether
    // Send is enabled. The texts are decoded from Windows-1251.
    void writeValues(const MessageValues& values);

protected:
    // Closing the window issues the ending request.
    void closeEvent(QCloseEvent* event) override;
    // Send's accelerator letter alone (S) presses Send while the focus is on Send or a check
    // box, Enter while it is on Send, as on a dialog whose focused control takes no typed text;
    // Ctrl+H opens History from the text fields too.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The keyring secrets that a send through the gates named `gateText` needs, by gate
    // name: stored ones, and those the secret box asks for. nullopt when the user cancels a
    // box.
    [[nodiscard]] std::optional<std::map<std::string, std::string>>
    keyringSecrets(const std::string& gateText);
    void buildControls();
    void connectHandlers();
    // Shows `text` in the status line, cut to its width, in the warning colour when `warns`;
    // `whole` goes to its tooltip.
    void showStatus(const QString& text, const QString& whole = {}, bool warns = false);
    // Ends the press: its outcome in the status line, Send enabled, and the focus back on
    // Send when the press took it away and the user has not moved it since.
    void endPress();

    // The message as the logic reads it: Windows-1251, line breaks as CR LF, made as the
    // ticked items of TextActions make it (or as `options` do).
    [[nodiscard]] std::string messageText() const;
    [[nodiscard]] std::string messageText(TextOptions options) const;
    // The message field's own context menu, and TextActions' items after it.
    void showMessageMenu(const QPoint& at);
    // Brings the counter up to date with the message and the gate text.
    void showMessageLength();

    // What the press of Send under way has come to so far.
    struct Press {
        Outcome worst = Outcome::delivered;
        QString status;                      // the status line's text for the least good outcome
        QStringList attempts;                // each delivered or not confirmed attempt's text
        int ended = 0;                       // attempts that have their outcome
        std::vector<std::string> reportKeys; // of its attempts, as ReportReceiver names them
        bool sendHadFocus = false;
        QPointer<QWidget> focusAfterDisabling; // where Qt moved the focus from Send
    };

    // Keeps `report` of the press under way; a failure to keep it waits for the end of the
    // press, to be said once.
    void record(const AttemptReport& report);

    std::string m_catalogueDirectory;
    Press m_press;
    AttemptSubject m_subject; // of the press under way
    SendRecorder m_recorder;
    std::optional<std::string> m_recordWarning; // not yet shown
    std::unique_ptr<TAboutBox> m_aboutBox;      // AboutBox, once "?" has opened it
    // The reports of the window's sends, polled while it runs, and received while the History
    // box's setting says so; null when the catalogues failed to load.
    std::unique_ptr<ReportReceiver> m_reports;
    std::vector<std::string> m_shownKeys; // of the press that the status line shows
    // Starts or stops receiving reports as the setting says; what keeps it from listening is
    // said in the status line.
    void applyReportSettings();
};

// The program's main window while it runs; null before and after.
extern TForm1* Form1;

} // namespace telvoro
