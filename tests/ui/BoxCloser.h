#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtTest/QTest>
#include <cstddef>
#include <functional>
#include <vector>

namespace telvoro::testing {

// What a message box showed.
struct CaughtBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
};

// While it lives, answers every message box that opens modally with its OK button, as a
// user would, after noting what the box showed and running `onBox`. It polls from a timer,
// so it also answers boxes that open inside nested loops.
class BoxCloser {
public:
    explicit BoxCloser(std::function<void()> onBox = {}) : m_onBox(std::move(onBox)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }

    [[nodiscard]] const std::vector<CaughtBox>& boxes() const noexcept { return m_boxes; }

    // Lets the event loop run until `count` boxes have been answered, at most `timeoutMs`.
    bool waitForBoxes(std::size_t count, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return m_boxes.size() >= count; }, timeoutMs);
    }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == m_answered) {
            return;
        }
        m_answered = box;
        m_boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->buttons().size()});
        if (m_onBox) {
            m_onBox();
        }
        box->button(QMessageBox::Ok)->click();
    }

    std::function<void()> m_onBox;
    std::vector<CaughtBox> m_boxes;
    QPointer<QMessageBox> m_answered;
    QTimer m_timer;
};

} // namespace telvoro::testing
