#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace telvoro {

// Whether the record keeps the message texts: the setting "Log message texts", kept with
// QSettings, ticked until the user clears it.
[[nodiscard]] bool logsMessageTexts();
void setLogsMessageTexts(bool keep);

// The box of the record of what was sent: the last 100 records of the file, newest first,
// one row each (the time in local time, the number, the gate, the outcome and the latest
// report of the message, "Delivered 14:32 (DELIVRD)", the status or the error and the report
// in the row's tooltip), read-only; and the check boxes "Log message texts" and "Receive
// reports at ADDR:PORT" (receivesReports()), which change their settings at once. A line of the
// file that holds no record is left out; a file that cannot be read leaves the list empty and says
// why above it. exec() returns QDialog::Accepted when a record was double-clicked (or chosen with
// Enter), then chosenNumber() and chosenText() hold it, and QDialog::Rejected when it was closed.
class HistoryBox : public QDialog {
    Q_OBJECT

public:
    // The records of the file at `path`; nullopt when there is no place for one.
    explicit HistoryBox(const std::optional<std::string>& path, QWidget* parent = nullptr);

    QLabel* Problem; // why the list is empty when the file cannot be read; hidden otherwise
    QTreeWidget* Records;
    QCheckBox* LogTexts;
    QCheckBox* ReceiveReports;
    QDialogButtonBox* Buttons;

    // The number and the text of the record chosen; the text is empty when the record kept
    // none.
    [[nodiscard]] const QString& chosenNumber() const noexcept { return m_number; }
    [[nodiscard]] const std::optional<QString>& chosenText() const noexcept { return m_text; }

    // The most records the box lists.
    static constexpr int kShown = 100;

private:
    void load(const std::string& path);
    void choose(QTreeWidgetItem* item);

    QString m_number;
    std::optional<QString> m_text;
};

} // namespace telvoro
