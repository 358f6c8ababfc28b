#include "ui/Unit2.h"

#include "telvoro/BuildInfo.h"
#include "ui/Application.h"
#include "ui/Artwork.h"
#include "ui/DialogMetrics.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace telvoro {

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Panel1(new QFrame(this)), ProgramIcon(new QLabel(Panel1)),
      //: %1 is the version, as "0.2 beta"
      Version(new QLabel(
          tr("Version %1")
              .arg(QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size()))),
          Panel1)),
      Credit(new QLabel(tr("Made by the Telvoro project"), Panel1)),
      OKButton(new QPushButton(tr("OK"), this)),
      //: %1 is the maker's mail address
      Label1(new QLabel(tr("Write to %1").arg(QStringLiteral("telvoro@example.org")), Panel1)) {
    setWindowTitle(tr("About"));
    setFont(DialogMetrics::dialogFont(11));
    const DialogMetrics px(font());
    setFixedSize(px(298), px(213));

    // a groove: the outer bevel lowered, the inner one raised
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setGeometry(px.rect(8, 8, 281, 161));
    ProgramIcon->setGeometry(px.rect(16, 8, 249, 57));
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(artwork(QStringLiteral(":/Banner.bmp"), "BMP"));
    placeLabel(Version, px.point(16, 80));
    placeLabel(Credit, px.point(16, 112));
    placeLabel(Label1, px.point(16, 136));

    OKButton->setGeometry(px.rect(111, 180, 75, 25));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TAboutBox::exec() {
    return execModal(static_cast<QDialog&>(*this));
}

void TAboutBox::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Qt centres the box on the screen when it first shows it; marked as placed, it opens
    // where it was last from then on, moved by the user or not
    if (visible) {
        setAttribute(Qt::WA_Moved);
    }
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // no button is the cancel button
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace telvoro
