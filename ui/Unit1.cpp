#include "ui/Unit1.h"

#include "answer/AttemptReport.h"
#include "catalogue/CatalogueLoader.h"
#include "catalogue/CatalogueRecords.h"
#include "connection/AsyncClientSocket.h"
#include "connection/GateAttempt.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/GateNumber.h"
#include "dispatch/GateSecrets.h"
#include "dispatch/MessageLength.h"
#include "dispatch/OperatorDetection.h"
#include "dispatch/RequestComposer.h"
#include "history/SentLog.h"
#include "secrets/Keyring.h"
#include "stoplist/StopList.h"
#include "ui/Application.h"
#include "ui/ClickLabel.h"
#include "ui/DialogMetrics.h"
#include "ui/GroupFrame.h"
#include "ui/HistoryBox.h"
#include "ui/ReportReceiver.h"
#include "ui/SecretBox.h"
#include "ui/TextOptionActions.h"
#include "ui/Unit2.h"
#include "ui/WarningColour.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <algorithm>
#include <stdexcept>
#include <utility>

namespace telvoro {

TForm1* Form1 = nullptr;

namespace {

// The rows of the gate list are as high as a line of the window font.
class FixedRowDelegate final : public QStyledItemDelegate {
public:
    FixedRowDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent), m_rowHeight(rowHeight) {}

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_rowHeight};
    }

private:
    int m_rowHeight;
};

// A missing or unreadable catalogue is named in the application's message box, and the
// ending request is issued once the user has closed it.
class WindowLoaderHost final : public LoaderFrontEnd {
public:
    void showMissingFile(const std::string& message) override {
        // the message names a path, whose bytes are in the file system's encoding
        Application::instance().showMessage(QFile::decodeName(QByteArray::fromStdString(message)));
    }
    void requestEnd() override { Application::instance().requestEnd(); }
};

[[nodiscard]] QString decoded(std::string_view windows1251) {
    return QString::fromStdString(fromWindows1251(windows1251));
}

[[nodiscard]] std::string encoded(const QString& text) {
    return toWindows1251(text.toStdString());
}

// The texts of a report are printable ASCII already: the gate's bytes cannot reach the screen
// raw.
[[nodiscard]] QString ascii(const std::string& text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

[[nodiscard]] bool failed(Outcome outcome) {
    return outcome == Outcome::rejected || outcome == Outcome::notDelivered;
}

} // namespace

TForm1::TForm1(std::string catalogueDirectory, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      SMSText(new QPlainTextEdit(this)), GroupBox1(new GroupFrame(this)),
      GroupBox2(new GroupFrame(this)), PhoneNum(new QLineEdit(GroupBox2)),
      Label1(new QLabel(tr("Phone"), GroupBox2)), Label2(new QLabel(tr("Operator"), GroupBox2)),
      Operator(new QLineEdit(GroupBox2)), Gate(new QComboBox(GroupBox2)),
      Label3(new QLabel(tr("Gate"), GroupBox2)),
      SendButton(new QPushButton(tr("&Send"), GroupBox1)),
      ClientSocket1(new AsyncClientSocket(this)),
      Label4(new ClickLabel(QStringLiteral("?"), GroupBox1)),
      isRus(new QCheckBox(tr("Russian"), GroupBox2)),
      isFlash(new QCheckBox(tr("Flash SMS"), GroupBox2)), StatusLine(new QLabel(GroupBox1)),
      SmsCounter(new QLabel(GroupBox1)), TextActions(new TextOptionActions(this)),
      HistoryLabel(new ClickLabel(tr("History"), GroupBox1)),
      m_catalogueDirectory(std::move(catalogueDirectory)),
      m_recorder(sentLogPath(processEnvironment())) {
    // in place of the converter's own default target
    CyrCoder1 = sendConverter();
    buildControls();
    connectHandlers();
    guarded([this] { FormCreate(); });
    guarded([this] { showMessageLength(); });
    m_reports = std::make_unique<ReportReceiver>(programCatalogue().gateways, m_catalogueDirectory,
                                                 m_recorder);
    connect(m_reports.get(), &ReportReceiver::reportCame, this,
            [this](const std::string& key, const QString& text) {
                if (std::ranges::find(m_shownKeys, key) != m_shownKeys.end()) {
                    const QString shown = StatusLine->toolTip();
                    StatusLine->setToolTip(shown.isEmpty() ? text : shown + QChar('\n') + text);
                }
            });
    applyReportSettings();
}

void TForm1::applyReportSettings() {
    if (const auto why = m_reports->applySettings()) {
        //: the status line when the History box's "Receive reports at" cannot listen
        showStatus(tr("Reports not received"), QString::fromLocal8Bit(*why), true);
    }
}

TForm1::~TForm1() {
    if (AboutBox == m_aboutBox.get()) {
        AboutBox = nullptr;
    }
}

void TForm1::buildControls() {
    setWindowTitle(QStringLiteral("Telvoro"));
    setFont(DialogMetrics::dialogFont(11));
    const DialogMetrics px(font());
    const int width = px(355);
    const int height = px(219);
    setFixedSize(width, height);
    move(192, 107);

    // the memo docked to the top, GroupBox1 to the bottom, GroupBox2 filling the rest
    const int memoHeight = px(89);
    const int bottomHeight = px(51);
    SMSText->setGeometry(0, 0, width, memoHeight);
    GroupBox1->setGeometry(0, height - bottomHeight, width, bottomHeight);
    GroupBox2->setGeometry(0, memoHeight, width, height - memoHeight - bottomHeight);

    SMSText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    SMSText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    SMSText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SMSText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SMSText->setTabChangesFocus(true);

    // Labels keep their places. Where a label's text reaches further than the design left
    // room for (a translation, a wider font than the designed one), its field moves right;
    // the phone and gate fields stay one column.
    placeLabel(Label1, px.point(8, 24));
    placeLabel(Label2, px.point(200, 24));
    placeLabel(Label3, px.point(16, 56));
    const auto after = [&](const QLabel* label) { return label->geometry().right() + 1 + px(3); };
    const int fieldColumn = std::max({px(48), after(Label1), after(Label3)});
    PhoneNum->setGeometry(fieldColumn, px(16), px(121), px(21));
    Operator->setGeometry(std::max(px(248), after(Label2)), px(16), px(81), px(21));
    Operator->setEnabled(false);
    Operator->setFocusPolicy(Qt::NoFocus);
    Gate->setGeometry(fieldColumn, px(48), px(121), px(21));
    // editable through a line edit of its own: the one that setEditable() makes comes with a
    // completer over the list, which start-up would pay for only to take it away again
    Gate->setLineEdit(new QLineEdit(Gate));
    // the list keeps what detection put in it: nothing typed is added, nothing completed
    Gate->setInsertPolicy(QComboBox::NoInsert);
    Gate->setCompleter(nullptr);
    Gate->setMaxVisibleItems(8);
    Gate->setItemDelegate(new FixedRowDelegate(px(13), Gate));
    isRus->setGeometry(px.rect(208, 40, 97, 17));
    isFlash->setGeometry(px.rect(208, 56, 97, 17));

    Label4->setFont(DialogMetrics::dialogFont(19));
    placeLabel(Label4, px.point(0, 24));
    SendButton->setGeometry(px.rect(144, 16, 75, 25));
    SendButton->setAutoDefault(false);
    // the free space right of Send, a line of text high, level with the button's caption
    StatusLine->setGeometry(px.rect(224, 22, 127, 13));
    StatusLine->setTextFormat(Qt::PlainText);
    // the free space between the "?" and Send, level with the status line, against Send
    SmsCounter->setGeometry(px.rect(12, 22, 130, 13));
    SmsCounter->setTextFormat(Qt::PlainText);
    SmsCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // the ways to fit fewer SMS, on the counter that shows what they save and on the message
    SmsCounter->setContextMenuPolicy(Qt::ActionsContextMenu);
    SmsCounter->addActions({TextActions->LatinLetters, TextActions->PlainPunctuation});
    SMSText->setContextMenuPolicy(Qt::CustomContextMenu);
    // under the status line, level with its start; a link's colour and underline and the
    // hand over it say that it opens something
    QFont underlined = HistoryLabel->font();
    underlined.setUnderline(true);
    HistoryLabel->setFont(underlined);
    placeLabel(HistoryLabel, px.point(224, 35));
    QPalette link;
    link.setColor(QPalette::WindowText, link.color(QPalette::Link));
    HistoryLabel->setPalette(link);
    HistoryLabel->setCursor(Qt::PointingHandCursor);
    //: the tooltip of the History label
    HistoryLabel->setToolTip(tr("Messages sent, and how each went (Ctrl+H)"));
    for (QWidget* typesNoText : {static_cast<QWidget*>(SendButton), static_cast<QWidget*>(isRus),
                                 static_cast<QWidget*>(isFlash)}) {
        typesNoText->installEventFilter(this);
    }
    for (QWidget* typesText : {static_cast<QWidget*>(SMSText), static_cast<QWidget*>(PhoneNum),
                               static_cast<QWidget*>(Gate->lineEdit())}) {
        typesText->installEventFilter(this);
    }

    // GroupBox1 (Send) comes before GroupBox2 (phone, gate, options)
    setTabOrder(SMSText, SendButton);
    setTabOrder(SendButton, PhoneNum);
    setTabOrder(PhoneNum, Gate);
    setTabOrder(Gate, isRus);
    setTabOrder(isRus, isFlash);
    SMSText->setFocus();
}

void TForm1::connectHandlers() {
    connect(PhoneNum, &QLineEdit::textChanged, this,
            [this] { guarded([this] { PhoneNumChange(); }); });
    connect(SMSText, &QPlainTextEdit::textChanged, this,
            [this] { guarded([this] { showMessageLength(); }); });
    connect(Gate, &QComboBox::currentTextChanged, this,
            [this] { guarded([this] { showMessageLength(); }); });
    connect(TextActions, &TextOptionActions::changed, this,
            [this] { guarded([this] { showMessageLength(); }); });
    connect(SMSText, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showMessageMenu(at); });
    connect(SendButton, &QPushButton::clicked, this,
            [this] { guarded([this] { SendButtonClick(); }); });
    connect(Label4, &ClickLabel::clicked, this, [this] { guarded([this] { Label4DblClick(); }); });
    connect(HistoryLabel, &ClickLabel::clicked, this,
            [this] { guarded([this] { HistoryLabelClick(); }); });
    auto* history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(history, &QShortcut::activated, this,
            [this] { guarded([this] { HistoryLabelClick(); }); });
    connect(Label4, &ClickLabel::doubleClicked, this,
            [this] { guarded([this] { Label4DblClick(); }); });
    connect(ClientSocket1, &AsyncClientSocket::connected, this,
            [this](AsyncClientSocket* sender, GateAttempt* attempt) {
                guarded([&] { ClientSocket1Connect(sender, attempt); });
            });
    connect(ClientSocket1, &AsyncClientSocket::attemptEnded, this,
            [this](const AttemptReport& report) { ClientSocket1AttemptEnded(report); });
    connect(ClientSocket1, &AsyncClientSocket::idle, this, [this] { ClientSocket1Idle(); });
    // What fails after activation, in the background, reaches the same error box. Queued: the
    // box's own loop must not run inside the socket's notifier.
    connect(
        ClientSocket1, &AsyncClientSocket::attemptEnded, this,
        [](const AttemptReport& report) {
            if (failed(report.outcome)) {
                Application::instance().showErrorBox(report.message);
            }
        },
        Qt::QueuedConnection);
}

void TForm1::varinit() {
    WindowLoaderHost host;
    loadCatalogue(m_catalogueDirectory, programCatalogue(), host);
}

void TForm1::sendmessage() {
    const MessageValues values = readValues();
    const auto known = keyringSecrets(values.gateText);
    if (!known) {
        return;
    }
    CatalogueSecrets secrets(m_catalogueDirectory,
                             [&](const Gateway& gate) -> std::optional<std::string> {
                                 const auto found = known->find(std::string(gate.name.view()));
                                 if (found == known->end()) {
                                     return std::nullopt;
                                 }
                                 return found->second;
                             });
    telvoro::sendmessage(programCatalogue().gateways, values, CyrCoder1, NMURL1, *ClientSocket1,
                         m_catalogueDirectory, secrets, &m_reports->links());
}

std::optional<std::map<std::string, std::string>>
TForm1::keyringSecrets(const std::string& gateText) {
    std::map<std::string, std::string> known;
    for (const Gateway& gate : programCatalogue().gateways.inUse()) {
        const std::string name(gate.name.view());
        if (name != gateText || known.contains(name) || !needsSecret(gate) ||
            secretPlace(gate.secret.view()).kind != SecretPlace::Kind::keyring) {
            continue;
        }
        if (auto stored = keyring::read(name)) {
            known[name] = std::move(*stored);
            continue;
        }
        SecretBox box(decoded(name), this);
        if (box.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        known[name] = box.SecretEdit->text().toStdString();
        if (box.RememberBox->isChecked()) {
            keyring::write(name, known[name]);
        }
    }
    return known;
}

void TForm1::SendButtonClick() {
    m_press = Press{};
    m_shownKeys.clear();
    const MessageValues values = readValues();
    // a number that asked not to be texted is refused before anything of the press; a stop
    // list that cannot be read is an error of its own, never a reason to send
    if (const auto stopList = stopListPath(processEnvironment());
        stopList &&
        StopList::read(*stopList).contains(
            values.phoneNumber,
            fromWindows1251(numberRegion(programCatalogue().gateways, values.gateText, {})))) {
        Application::instance().showMessage(
            tr("%1 is on the stop list: no message is sent to it.")
                .arg(QString::fromStdString(fromWindows1251(values.phoneNumber))));
        return;
    }
    m_subject =
        AttemptSubject{values.phoneNumber,
                       std::nullopt,
                       values.operatorName,
                       logsMessageTexts() ? std::optional(values.messageText) : std::nullopt,
                       std::nullopt,
                       e164Number(values.phoneNumber,
                                  numberRegion(programCatalogue().gateways, values.gateText, {}))};
    // Qt moves the focus away from a control that it disables; it comes back at the end of
    // the press, unless the user has moved it meanwhile
    m_press.sendHadFocus = SendButton->hasFocus();
    SendButton->setEnabled(false);
    SendButton->repaint();
    m_press.focusAfterDisabling = QApplication::focusWidget();
    showStatus({});
    const auto settle = [this] {
        if (ClientSocket1->pendingAttempts() > 0) {
            showStatus(tr("Sending…"));
        } else {
            endPress();
        }
    };
    try {
        sendmessage();
    } catch (const std::exception& error) {
        // the attempts started before it still end, and the press with them
        m_press.worst = Outcome::notDelivered;
        record(reportBeforeSending(firstGateNamed(programCatalogue().gateways, values.gateText),
                                   values.gateText, error.what()));
        settle();
        throw;
    }
    settle();
}

void TForm1::record(const AttemptReport& report) {
    if (auto warning = m_recorder.record(report, m_subject)) {
        m_recordWarning = std::move(warning);
    }
}

void TForm1::FormCreate() {
    varinit();
}

void TForm1::PhoneNumChange() {
    MessageValues values = readValues();
    // each operator reads a number written otherwise in the region of its gates
    detectOperator(programCatalogue().operators, values, {&programCatalogue().gateways, {}});
    writeValues(values);
}

void TForm1::ClientSocket1Connect(AsyncClientSocket* /*Sender*/, GateAttempt* Socket) {
    Socket->sendRequest();
}

void TForm1::ClientSocket1AttemptEnded(const AttemptReport& report) {
    record(report);
    m_reports->awaitAttempt(report, m_subject);
    m_press.reportKeys.push_back(ReportReceiver::keyOf(report));
    QString status;
    QString text;
    switch (report.outcome) {
    case Outcome::delivered:
        // the whole message, with the gate's id for it, goes to the tooltip
        text = ascii(report.message);
        //: %1 is the gate's status line, as "HTTP/1.1 200 OK"
        status = tr("Sent: %1").arg(report.httpStatus != 0 ? ascii(report.statusLine) : text);
        break;
    case Outcome::notConfirmed:
        //: %1 is the whole reason, as "HTTP/1.1 302 Found, to /login" or "no answer"
        text = tr("Not confirmed: %1").arg(ascii(report.message));
        // the final status without the "HTTP/1.1 " of its line, cut to fit as a gate's text is;
        // "Not confirmed: no answer" would not fit, and the tooltip says why
        status = report.httpStatus != 0
                     //: %1 is the gate's final status, as "302 Found", in 127 pixels
                     ? tr("Not confirmed: %1", "status line").arg(ascii(report.statusLine).mid(9))
                     : tr("Not confirmed");
        break;
    case Outcome::rejected:
    case Outcome::notDelivered:
        break;
    }
    if (!text.isEmpty()) {
        m_press.attempts.append(text);
    }
    // the first attempt's, or that of the first whose outcome is worse than all before it
    if (m_press.ended++ == 0 || report.outcome > m_press.worst) {
        m_press.status = status;
    }
    m_press.worst = leastGood(m_press.worst, report.outcome);
}

void TForm1::ClientSocket1Idle() {
    if (!SendButton->isEnabled()) {
        endPress();
    }
}

void TForm1::endPress() {
    if (m_recordWarning) {
        // once, in place of the press's outcome, which the tooltip still lists
        QStringList whole{QString::fromLocal8Bit(*m_recordWarning)};
        whole.append(m_press.attempts);
        showStatus(tr("History not saved"), whole.join(QChar('\n')), true);
        m_recordWarning.reset();
    } else if (failed(m_press.worst)) {
        showStatus({});
    } else {
        showStatus(m_press.status, m_press.attempts.join(QChar('\n')),
                   m_press.worst == Outcome::notConfirmed);
        m_shownKeys = m_press.reportKeys;
    }
    SendButton->setEnabled(true);
    if (m_press.sendHadFocus && QApplication::focusWidget() == m_press.focusAfterDisabling) {
        SendButton->setFocus();
    }
    SendButton->repaint();
}

void TForm1::showStatus(const QString& text, const QString& whole, bool warns) {
    StatusLine->setText(
        StatusLine->fontMetrics().elidedText(text, Qt::ElideRight, StatusLine->width()));
    StatusLine->setToolTip(whole);
    // a palette that sets no role inherits every one, and follows a change of style
    QPalette colours;
    if (warns) {
        colours.setColor(QPalette::WindowText, warningColour(GroupBox1->palette()));
    }
    StatusLine->setPalette(colours);
}

void TForm1::showMessageLength() {
    const std::string text = messageText();
    const std::string gateText = encoded(Gate->currentText());
    const GatewayTable& gateways = programCatalogue().gateways;
    const Gateway* gate = firstGateNamed(gateways, gateText);
    // no colour of its own but the warning, so the rest follows the window's palette
    QPalette palette;
    try {
        const MessageLength length =
            gate != nullptr ? measureMessage(text, *gate) : measureMessage(text);
        if (maxPartsRefusal(gateways, gateText, text)) {
            palette.setColor(QPalette::WindowText, warningColour(GroupBox1->palette()));
        }
        // a count of a hundred SMS and more may not fit: it loses its start, the SMS stay
        //: %1 is how many characters still fit in the last SMS, %2 how many SMS the message takes
        const QString count = tr("%1 left · %2 SMS").arg(length.left).arg(length.parts);
        SmsCounter->setText(
            SmsCounter->fontMetrics().elidedText(count, Qt::ElideLeft, SmsCounter->width()));
        const QString coding = QString::fromLatin1(codingName(length.coding));
        const QString units = QString::number(length.units);
        const QString room = QString::number(length.room());
        QString tip;
        if (length.parts == 1) {
            //: the coding (UCS-2, GSM-7, 8-bit), the units used, and the units one SMS holds
            tip = tr("%1, %2 of %3 in 1 part").arg(coding, units, room);
        } else {
            //: the coding, the units used, the units that the parts hold together, the parts
            tip = tr("%1, %2 of %3 in %4 parts")
                      .arg(coding, units, room, QString::number(length.parts));
        }
        if (length.replaced > 0) {
            //: %1 characters that the gate's GSM-7 has no place for go out as "?"
            tip += tr(", %1 sent as ?").arg(length.replaced);
        }
        const TextOptions options = TextActions->options();
        const auto partsWithout = [&](TextOptions fewer) {
            const std::string other = messageText(fewer);
            return (gate != nullptr ? measureMessage(other, *gate) : measureMessage(other)).parts;
        };
        if (options.latin) {
            //: %1 is how many SMS the message would take without "Send in Latin letters"
            tip += QChar('\n') + tr("In Latin letters: %1 SMS without them")
                                     .arg(partsWithout({.plain = options.plain}));
        }
        if (options.plain) {
            //: %1 is how many SMS the message would take without "Plain quotes and dashes"
            tip += QChar('\n') + tr("Plain quotes and dashes: %1 SMS without them")
                                     .arg(partsWithout({.latin = options.latin}));
        }
        SmsCounter->setToolTip(tip);
    } catch (const std::runtime_error& error) {
        // a gate whose coding cannot be counted: Send will fail for the same reason
        SmsCounter->clear();
        SmsCounter->setToolTip(QString::fromStdString(error.what()));
    }
    SmsCounter->setPalette(palette);
}

void TForm1::Label4DblClick() {
    // Made at its first opening, not with the window: its banner and its controls would
    // cost every start-up for a box that few open. Kept from then on, so that it opens where
    // it was last.
    if (AboutBox == nullptr) {
        m_aboutBox = std::make_unique<TAboutBox>();
        AboutBox = m_aboutBox.get();
    }
    AboutBox->exec();
}

void TForm1::HistoryLabelClick() {
    HistoryBox box(sentLogPath(processEnvironment()), this);
    const int chosen = execModal(box);
    applyReportSettings();
    if (chosen != QDialog::Accepted) {
        return;
    }
    PhoneNum->setText(box.chosenNumber());
    if (box.chosenText()) {
        SMSText->setPlainText(*box.chosenText());
    }
}

std::string TForm1::messageText() const {
    return messageText(TextActions->options());
}

std::string TForm1::messageText(TextOptions options) const {
    // the raw text keeps a no-break space as typed, where toPlainText() would make it a space;
    // paragraphs (Enter) and line breaks (Shift+Enter) both go out as the CR LF of a memo
    QString message = SMSText->document()->toRawText();
    message.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"))
        .replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    if (!options.any()) {
        return encoded(message);
    }
    // before the code page, which would make what it lacks "?"
    return toWindows1251(withTextOptions(message.toStdString(), options));
}

void TForm1::showMessageMenu(const QPoint& at) {
    QMenu* menu = SMSText->createStandardContextMenu(at);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    TextActions->addTo(*menu);
    menu->popup(SMSText->viewport()->mapToGlobal(at));
}

MessageValues TForm1::readValues() const {
    MessageValues values;
    values.messageText = messageText();
    values.phoneNumber = encoded(PhoneNum->text());
    values.operatorName = encoded(Operator->text());
    for (int i = 0; i < Gate->count(); ++i) {
        values.gateList.push_back(encoded(Gate->itemText(i)));
    }
    values.gateText = encoded(Gate->currentText());
    values.russian = isRus->isChecked();
    values.flash = isFlash->isChecked();
    values.sendEnabled = SendButton->isEnabled();
    return values;
}

void TForm1::writeValues(const MessageValues& values) {
    // a text that the program sets shows from its start, as in a Windows edit control
    Operator->setText(decoded(values.operatorName));
    Operator->setCursorPosition(0);
    Gate->clear();
    for (const std::string& name : values.gateList) {
        Gate->addItem(decoded(name));
    }
    Gate->setEditText(decoded(values.gateText));
    Gate->lineEdit()->setCursorPosition(0);
    SendButton->setEnabled(values.sendEnabled);
}

void TForm1::closeEvent(QCloseEvent* event) {
    Application::instance().requestEnd();
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // a text field would take Ctrl+H for a key of its own (the memo deletes a character
    // with it); History's shortcut comes first
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_H);
    }
    const bool typesNoText = watched == SendButton || watched == isRus || watched == isFlash;
    if (typesNoText && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const auto others = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const bool plain = others == Qt::NoModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool accelerator = key->key() == QKeySequence::mnemonic(SendButton->text())[0].key();
        if (plain && (accelerator || (enter && watched == SendButton))) {
            SendButton->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace telvoro
