/*
 * Shows the latest entries of the sent log in a modal dialog and lets the user take one of them up
 * again. The constructor builds the widgets and hands the log's path to load(), which turns each
 * entry into a row that also carries the raw number and text as item data. Activating a row runs
 * choose(), which copies that data into the dialog and accepts it; the Close button rejects it and
 * chooses nothing. The two check boxes act at once through their setters, so closing the dialog
 * does not undo them.
 */
#include "ui/HistoryBox.h"

#include "history/SentLog.h"
#include "ui/ReportReceiver.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <vector>

namespace telvoro {
namespace {

constexpr const char* kLogTextsKey = "History/LogMessageTexts";

// The settings of the program, in the user's configuration directory.
QSettings settings() {
    // Each call opens its own object for the same organisation and application names, and its
    // destructor writes out what was changed through it.
    return QSettings(QStringLiteral("telvoro"), QStringLiteral("telvoro"));
}

// What the roles of a row hold beyond its columns.
constexpr int kNumberRole = Qt::UserRole;
// Set only on rows whose record kept a text, so an invalid variant here means that none was
// logged.
constexpr int kTextRole = Qt::UserRole + 1;

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An outcome that matches none of the known words is shown as it was logged, so the column is not
// left blank for it.
QString outcomeText(const std::string& outcome) {
    if (outcome == "delivered") {
        return HistoryBox::tr("Sent");
    }
    if (outcome == "unconfirmed") {
        return HistoryBox::tr("Not confirmed");
    }
    if (outcome == "rejected") {
        return HistoryBox::tr("Rejected");
    }
    if (outcome == "undelivered") {
        return HistoryBox::tr("Not sent");
    }
    // a request of a run of telvoro-cli under way when it died: it may have gone out
    if (outcome == "started") {
        return HistoryBox::tr("Started, no outcome");
    }
    return fromUtf8(outcome);
}

// The latest report of a record, for its row: empty without one.
QString reportText(const std::vector<ReportEntry>& reports) {
    if (reports.empty()) {
        return {};
    }
    const ReportRecord& latest = reports.back().report;
    // The count is passed on as whole seconds since the epoch. The row shows hour and minute
    // alone, so a report from a later day than the message looks the same as one from that day.
    const QString time = QDateTime::fromSecsSinceEpoch(latest.time.time_since_epoch().count())
                             .toLocalTime()
                             .toString(QStringLiteral("HH:mm"));
    const QString state = fromUtf8(latest.state);
    if (latest.report == "delivered") {
        //: the Report column: delivered to the phone at %1 (a time), %2 the gate's word
        return HistoryBox::tr("Delivered %1 (%2)").arg(time, state);
    }
    if (latest.report == "failed") {
        //: the Report column: not delivered to the phone, by a report at %1, %2 the gate's word
        return HistoryBox::tr("Failed %1 (%2)").arg(time, state);
    }
    //: the Report column: on its way, by a report at %1, %2 the gate's word
    return HistoryBox::tr("Pending %1 (%2)").arg(time, state);
}

} // namespace

// Texts are kept until the user says otherwise: a missing setting reads as true.
bool logsMessageTexts() {
    return settings().value(kLogTextsKey, true).toBool();
}

void setLogsMessageTexts(bool keep) {
    settings().setValue(kLogTextsKey, keep);
}

HistoryBox::HistoryBox(const std::optional<std::string>& path, QWidget* parent)
    : QDialog(parent), Problem(new QLabel(this)), Records(new QTreeWidget(this)),
      LogTexts(new QCheckBox(tr("Log message texts"), this)),
      //: %1 is the address of the report listener, as "127.0.0.1:8126"
      ReceiveReports(new QCheckBox(
          tr("Receive reports at %1").arg(QString::fromStdString(reportAddress().text())), this)),
      Buttons(new QDialogButtonBox(QDialogButtonBox::Close, this)) {
    setWindowTitle(tr("History"));
    setModal(true);
    Problem->setTextFormat(Qt::PlainText);
    Problem->setWordWrap(true);
    Problem->hide();
    Records->setColumnCount(5);
    Records->setHeaderLabels({tr("Time"), tr("Number"), tr("Gate"), tr("Outcome"), tr("Report")});
    Records->setRootIsDecorated(false);
    Records->setUniformRowHeights(true);
    Records->setAllColumnsShowFocus(true);
    Records->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Records->setSelectionMode(QAbstractItemView::SingleSelection);
    Records->setMinimumSize(640, 240);
    // Both boxes get their state before their signals are connected, so opening the dialog does
    // not write the settings back.
    LogTexts->setChecked(logsMessageTexts());
    LogTexts->setToolTip(tr("Keep the texts of the messages sent in the record, as well as "
                            "whom they went to"));
    connect(LogTexts, &QCheckBox::toggled, this, [](bool keep) { setLogsMessageTexts(keep); });
    ReceiveReports->setChecked(receivesReports());
    ReceiveReports->setToolTip(tr("Listen for the reports that gateways send back of the "
                                  "messages, while the window runs"));
    connect(ReceiveReports, &QCheckBox::toggled, this,
            [](bool receive) { setReceivesReports(receive); });
    connect(Records, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { choose(item); });
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Problem);
    layout->addWidget(Records);
    layout->addWidget(LogTexts);
    layout->addWidget(ReceiveReports);
    layout->addWidget(Buttons);

    if (path) {
        load(*path);
    } else {
        Problem->setText(tr("There is no record: neither XDG_STATE_HOME nor HOME is set."));
        Problem->show();
    }
    // Done after load(), so that the widths fit the rows as well as the headings.
    for (int column = 0; column < Records->columnCount(); ++column) {
        Records->resizeColumnToContents(column);
    }
}

void HistoryBox::load(const std::string& path) {
    std::vector<HistoryEntry> entries;
    try {
        std::vector<std::size_t> skipped;
        entries = readSentLog(path, {.last = kShown, .number = std::nullopt}, skipped);
    } catch (const std::exception& error) {
        // The error's words are decoded in the locale's encoding, unlike the log's own fields,
        // which are read as UTF-8.
        Problem->setText(QString::fromLocal8Bit(error.what()));
        Problem->show();
        return;
    }
    // Walked from the back: the entry that came last from the log becomes the top row.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const SentRecord& record = entry->record;
        const auto seconds = record.time.time_since_epoch().count();
        auto* row = new QTreeWidgetItem(
            Records, {QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(
                          QStringLiteral("yyyy-MM-dd HH:mm")),
                      fromUtf8(record.number), fromUtf8(record.gate), outcomeText(record.outcome),
                      reportText(entry->reports)});
        // An error takes the place of the status in the tool tip. With the error "timeout" and one
        // report, the tip is "timeout" and, on a second line, the Report column's text.
        const std::string& detail = record.error.empty() ? record.status : record.error;
        QString tip = fromUtf8(detail);
        if (!entry->reports.empty()) {
            tip.append(QChar('\n')).append(row->text(4));
        }
        for (int column = 0; column < Records->columnCount(); ++column) {
            row->setToolTip(column, tip);
        }
        row->setData(0, kNumberRole, fromUtf8(record.number));
        if (record.text) {
            row->setData(0, kTextRole, fromUtf8(*record.text));
        }
    }
    if (Records->topLevelItemCount() > 0) {
        Records->setCurrentItem(Records->topLevelItem(0));
    }
}

void HistoryBox::choose(QTreeWidgetItem* item) {
    m_number = item->data(0, kNumberRole).toString();
    const QVariant text = item->data(0, kTextRole);
    // An empty text that was logged stays an empty string, distinct from no text at all. Both
    // members are set before accept(), whose signals may already lead a listener to read them.
    m_text = text.isValid() ? std::optional(text.toString()) : std::nullopt;
    accept();
}

} // namespace telvoro
