#include "ui/Unit1.h"

#include "catalogue/CatalogueLoader.h"
#include "catalogue/CatalogueRecords.h"
#include "connection/AsyncClientSocket.h"
#include "connection/GateConnection.h"
#include "cyrcoder/Windows1251.h"
#include "dispatch/OperatorDetection.h"
#include "dispatch/RequestComposer.h"
#include "ui/Application.h"
#include "ui/ClickLabel.h"
#include "ui/DialogMetrics.h"
#include "ui/Unit2.h"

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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <algorithm>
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

} // namespace

TForm1::TForm1(std::string catalogueDirectory, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      SMSText(new QPlainTextEdit(this)), GroupBox1(new QGroupBox(this)),
      GroupBox2(new QGroupBox(this)), PhoneNum(new QLineEdit(GroupBox2)),
      Label1(new QLabel(tr("Phone"), GroupBox2)), Label2(new QLabel(tr("Operator"), GroupBox2)),
      Operator(new QLineEdit(GroupBox2)), Gate(new QComboBox(GroupBox2)),
      Label3(new QLabel(tr("Gate"), GroupBox2)),
      SendButton(new QPushButton(tr("&Send"), GroupBox1)),
      ClientSocket1(new AsyncClientSocket(this)),
      Label4(new ClickLabel(QStringLiteral("?"), GroupBox1)),
      isRus(new QCheckBox(tr("Russian"), GroupBox2)),
      isFlash(new QCheckBox(tr("Flash SMS"), GroupBox2)), StatusLine(new QLabel(GroupBox1)),
      m_catalogueDirectory(std::move(catalogueDirectory)) {
    // in place of the converter's own default target
    CyrCoder1 = sendConverter();
    ClientSocket1->setCatalogueDirectory(m_catalogueDirectory);
    buildControls();
    connectHandlers();
    guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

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
    Gate->setEditable(true);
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
    for (QWidget* typesNoText : {static_cast<QWidget*>(SendButton), static_cast<QWidget*>(isRus),
                                 static_cast<QWidget*>(isFlash)}) {
        typesNoText->installEventFilter(this);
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
    connect(SendButton, &QPushButton::clicked, this,
            [this] { guarded([this] { SendButtonClick(); }); });
    connect(Label4, &ClickLabel::clicked, this, [this] { guarded([this] { Label4DblClick(); }); });
    connect(Label4, &ClickLabel::doubleClicked, this,
            [this] { guarded([this] { Label4DblClick(); }); });
    connect(ClientSocket1, &AsyncClientSocket::connected, this,
            [this](AsyncClientSocket* sender, GateConnection* socket) {
                guarded([&] { ClientSocket1Connect(sender, socket); });
            });
    connect(ClientSocket1, &AsyncClientSocket::delivered, this,
            [this](const std::string&, std::uint16_t, std::size_t, const std::string& statusLine) {
                ClientSocket1Delivered(statusLine);
            });
    connect(ClientSocket1, &AsyncClientSocket::failed, this, [this] { ClientSocket1Failed(); });
    // What fails after activation, in the background, reaches the same error box. Queued: the
    // box's own loop must not run inside the socket's notifier.
    connect(
        ClientSocket1, &AsyncClientSocket::failed, this,
        [](const std::string& message) { Application::instance().showErrorBox(message); },
        Qt::QueuedConnection);
}

void TForm1::varinit() {
    WindowLoaderHost host;
    loadCatalogue(m_catalogueDirectory, programCatalogue(), host);
}

void TForm1::sendmessage() {
    telvoro::sendmessage(programCatalogue().gateways, readValues(), CyrCoder1, NMURL1,
                         *ClientSocket1);
}

void TForm1::SendButtonClick() {
    // Qt moves the focus away from a control that it disables; the button keeps it here, as
    // the user left it
    const bool hadFocus = SendButton->hasFocus();
    const auto showEnabled = [&](bool enabled) {
        SendButton->setEnabled(enabled);
        if (enabled && hadFocus) {
            SendButton->setFocus();
        }
        SendButton->repaint();
    };
    showEnabled(false);
    showStatus({});
    try {
        sendmessage();
    } catch (...) {
        showEnabled(true);
        throw;
    }
    if (ClientSocket1->pendingAttempts() > 0) {
        showStatus(tr("Sending…"));
    }
    showEnabled(true);
}

void TForm1::FormCreate() {
    varinit();
}

void TForm1::PhoneNumChange() {
    WindowValues values = readValues();
    detectOperator(programCatalogue().operators, values);
    writeValues(values);
}

void TForm1::ClientSocket1Connect(AsyncClientSocket* /*Sender*/, GateConnection* Socket) {
    Socket->sendRequest();
}

void TForm1::ClientSocket1Delivered(const std::string& statusLine) {
    if (statusLine.empty()) {
        showStatus(tr("Sent: no answer"));
        return;
    }
    // the status line is printable ASCII already: the gate's bytes cannot reach the screen raw
    const QString line = QString::fromLatin1(statusLine.data(), qsizetype(statusLine.size()));
    //: %1 is the gate's status line, as "HTTP/1.1 200 OK"
    showStatus(tr("Sent: %1").arg(line), line);
}

void TForm1::ClientSocket1Failed() {
    showStatus(ClientSocket1->pendingAttempts() > 0 ? tr("Sending…") : QString());
}

void TForm1::showStatus(const QString& text, const QString& whole) {
    StatusLine->setText(
        StatusLine->fontMetrics().elidedText(text, Qt::ElideRight, StatusLine->width()));
    StatusLine->setToolTip(whole);
}

void TForm1::Label4DblClick() {
    if (AboutBox != nullptr) {
        AboutBox->exec();
    }
}

WindowValues TForm1::readValues() const {
    WindowValues values;
    // the raw text keeps a no-break space as typed, where toPlainText() would make it a space;
    // paragraphs (Enter) and line breaks (Shift+Enter) both go out as the CR LF of a memo
    QString message = SMSText->document()->toRawText();
    message.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"))
        .replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    values.messageText = encoded(message);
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

void TForm1::writeValues(const WindowValues& values) {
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
    if (event->type() == QEvent::KeyPress) {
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
