/*
 * Checks the about box's layout, its modal behaviour, its results and where it opens. Opening the
 * box blocks the test in a nested event loop, so each case that opens it first arms onceOpen with
 * the steps to run inside, one of which has to close the box, and checks the outcome after the
 * blocking call returns.
 */
#include "TextFit.h"
#include "WindowFixture.h"
#include "ui/ClickLabel.h"
#include "ui/DialogMetrics.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace telvoro::testing {
namespace {

using AboutBoxTest = WindowFixture;

// Runs `whileOpen` inside the box's own loop once the box is shown and active.
void onceOpen(TAboutBox& box, std::function<void()> whileOpen) {
    // The zero timer cannot fire before an event loop runs, which lets it be armed ahead of exec()
    // or the click that opens the box. Having the box as context drops the call if the box is
    // destroyed first.
    QTimer::singleShot(0, &box, [&box, whileOpen = std::move(whileOpen)] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        whileOpen();
    });
}

TEST_F(AboutBoxTest, ShowsBannerVersionAndOkOnItsGrid) {
    const DialogMetrics px(about->font());
    EXPECT_EQ(about->windowTitle(), "About");
    EXPECT_EQ(about->size(), QSize(px(298), px(213)));
    // Equal minimum and maximum sizes mean that the user cannot resize the box.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_EQ(about->Panel1->geometry(), px.rect(8, 8, 281, 161));
    EXPECT_EQ(about->ProgramIcon->geometry(), px.rect(16, 8, 249, 57));
    EXPECT_TRUE(about->ProgramIcon->hasScaledContents());
    // The picture keeps its own 204 x 57 pixels; scaled contents stretch it to the label's wider
    // rectangle.
    EXPECT_EQ(about->ProgramIcon->pixmap().size(), QSize(204, 57));
    EXPECT_EQ(about->Version->text(), "Version 0.2 beta");
    EXPECT_EQ(about->Version->pos(), px.point(16, 80));
    EXPECT_EQ(about->Credit->pos(), px.point(16, 112));
    EXPECT_EQ(about->Label1->pos(), px.point(16, 136));
    EXPECT_EQ(about->OKButton->geometry(), px.rect(111, 180, 75, 25));
    EXPECT_TRUE(about->OKButton->isDefault());
    expectTextsFit(*about);
}

TEST_F(AboutBoxTest, OpensModallyFromTheQuestionMarkAndOnlyEnterClosesIt) {
    bool opened = false;
    onceOpen(*about, [&] {
        opened = true;
        EXPECT_EQ(QApplication::activeModalWidget(), about.get());
        EXPECT_EQ(QApplication::focusWidget(), about->OKButton);
        // the main window takes no input meanwhile
        QTest::keyClick(form->windowHandle(), Qt::Key_X);
        // An X that got past the modal box would show up in this field.
        EXPECT_TRUE(form->SMSText->toPlainText().isEmpty());

        QTest::keyClick(about->OKButton, Qt::Key_Escape);
        EXPECT_TRUE(about->isVisible());
        QTest::keyClick(about->Panel1, Qt::Key_Return); // Enter from anywhere in the box
        EXPECT_FALSE(about->isVisible());
    });
    // The click returns only after the box has closed, so `opened` is already set and the box
    // hidden on the lines below.
    QTest::mouseClick(form->Label4, Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), form->SMSText);
}

TEST_F(AboutBoxTest, ReturnsOkForOkAndCancelWhenClosedThroughItsFrame) {
    onceOpen(*about, [&] { about->OKButton->click(); });
    EXPECT_EQ(about->exec(), QDialog::Accepted);
    // The same box is executed again, which needs a new onceOpen, as the timer fires once; closing
    // it without a button counts as a rejection.
    onceOpen(*about, [&] { about->close(); });
    EXPECT_EQ(about->exec(), QDialog::Rejected);
}

TEST_F(AboutBoxTest, IsCentredTheFirstTimeAndOpensWhereItWasLastAfter) {
    QPoint centre;
    onceOpen(*about, [&] {
        centre = about->frameGeometry().center();
        about->move(40, 30); // as the user drags it
        about->OKButton->click();
    });
    about->exec();
    const QPoint offCentre =
        centre - QGuiApplication::primaryScreen()->availableGeometry().center();
    // Centres are whole pixels, so halving an odd size can put the two one pixel apart.
    EXPECT_LE(std::abs(offCentre.x()), 1);
    EXPECT_LE(std::abs(offCentre.y()), 1);

    QPoint reopened;
    onceOpen(*about, [&] {
        reopened = about->pos();
        about->OKButton->click();
    });
    about->exec();
    EXPECT_EQ(reopened, QPoint(40, 30));
}

} // namespace
} // namespace telvoro::testing
