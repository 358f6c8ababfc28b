#pragma once

#include "ui/ClickLabel.h"
#include "ui/DialogMetrics.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace telvoro::testing {

// The room between a label and the field that it names: the gap the window keeps at least.
[[nodiscard]] inline int labelGap(const QWidget& window) {
    return DialogMetrics(window.font())(3);
}

// Whether `text` of a button shows whole in the part of the control that the style gives to
// the text (the check box's part beside its indicator, the push button's inside its frame).
inline void expectButtonTextFits(const QAbstractButton& button, QStyle::SubElement contents) {
    SCOPED_TRACE(qPrintable(button.text()));
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const int width = button.fontMetrics().horizontalAdvance(button.text().remove('&'));
    EXPECT_LE(width, room.width());
}

// Every text of the main window shows whole in its control: each label inside its frame and
// ending at least labelGap before the field that it names, each field inside its frame, the
// check boxes' and Send's texts within their controls.
inline void expectTextsFit(const TForm1& form) {
    const QRect frame = form.GroupBox2->contentsRect();
    const struct {
        const QLabel* label;
        const QWidget* field;
    } named[] = {
        {form.Label1, form.PhoneNum}, {form.Label2, form.Operator}, {form.Label3, form.Gate}};
    for (const auto& [label, field] : named) {
        SCOPED_TRACE(qPrintable(label->text()));
        EXPECT_EQ(label->size(), label->sizeHint()); // as large as its text, nothing cut
        EXPECT_TRUE(frame.contains(label->geometry()));
        EXPECT_TRUE(frame.contains(field->geometry()));
        EXPECT_LE(label->geometry().right() + labelGap(form), field->x() - 1);
    }
    for (const QCheckBox* option : {form.isRus, form.isFlash}) {
        EXPECT_TRUE(frame.contains(option->geometry()));
        expectButtonTextFits(*option, QStyle::SE_CheckBoxContents);
    }
    expectButtonTextFits(*form.SendButton, QStyle::SE_PushButtonContents);
    // the status line's own words; only a gate's status line may be cut to fit, and a final
    // status leaves room at least for its code
    EXPECT_TRUE(form.GroupBox1->contentsRect().contains(form.StatusLine->geometry()));
    for (const QString& status :
         {TForm1::tr("Sending…"), TForm1::tr("Not confirmed"),
          TForm1::tr("Not confirmed: %1", "status line").arg(QStringLiteral("302"))}) {
        SCOPED_TRACE(qPrintable(status));
        EXPECT_LE(form.StatusLine->fontMetrics().horizontalAdvance(status),
                  form.StatusLine->width());
    }
    // the counter between the "?" and Send, whole up to 99 SMS (6,600 letters and more)
    const QLabel& counter = *form.SmsCounter;
    EXPECT_TRUE(form.GroupBox1->contentsRect().contains(counter.geometry()));
    EXPECT_GT(counter.x(), form.Label4->geometry().right());
    EXPECT_LT(counter.geometry().right(), form.SendButton->x());
    for (const QString& count : {TForm1::tr("%1 left · %2 SMS").arg(160).arg(99), counter.text()}) {
        SCOPED_TRACE(qPrintable(count));
        EXPECT_LE(counter.fontMetrics().horizontalAdvance(count), counter.width());
    }
}

// The same for the About box: the panel's labels inside the panel, and OK.
inline void expectTextsFit(const TAboutBox& about) {
    for (const QLabel* label : {about.Version, about.Credit, about.Label1}) {
        SCOPED_TRACE(qPrintable(label->text()));
        EXPECT_EQ(label->size(), label->sizeHint());
        EXPECT_TRUE(about.Panel1->contentsRect().contains(label->geometry()));
    }
    expectButtonTextFits(*about.OKButton, QStyle::SE_PushButtonContents);
}

} // namespace telvoro::testing
