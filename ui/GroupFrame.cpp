/*
 * Paints the group box as a sunken rectangle from the palette alone; a title would not be drawn.
 */
#include "ui/GroupFrame.h"

#include <QPainter>
#include <qdrawutil.h>

namespace telvoro {

GroupFrame::GroupFrame(QWidget* parent) : QGroupBox(parent) {}

void GroupFrame::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    qDrawShadeRect(&painter, rect(), palette(), /*sunken=*/true, /*lineWidth=*/1);
}

} // namespace telvoro
