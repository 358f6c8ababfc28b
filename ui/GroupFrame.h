#pragma once

#include <QGroupBox>

namespace telvoro {

// An untitled group frame drawn as an etched rectangle, as a dialog's group box without a
// title is. The style's own group box would be drawn from images, and reading them opens
// every image plugin of the system at start-up, for two lines of frame.
class GroupFrame final : public QGroupBox {
    Q_OBJECT

public:
    explicit GroupFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace telvoro
