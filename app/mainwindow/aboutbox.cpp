/*
 * Builds the fixed-size about window at fixed positions: a painted picture, version and credit
 * labels, a link to the maker's site, a read-only agreement text and an Ok button. Ok and a plain
 * Escape both close it.
 */
#include "app/mainwindow/aboutbox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "app/mainwindow/mastercommands.h"
#include "app/widgets/windowplace.h"

namespace {

const char* const kAgreement =
    "END-USER LICENSE AGREEMENT\n\n"
    "This program is provided \"as is\", without warranty of any kind, express or implied, including "
    "but not limited to the warranties of merchantability, fitness for a particular purpose and "
    "non-infringement.\n\n"
    "You may install and use the program on any number of computers. You may copy it and give it to "
    "others unchanged, with this agreement.\n\n"
    "Audio CDs you record with the program are yours; make sure you have the right to copy the music "
    "you record.\n\n"
    "In no event shall the authors be liable for any claim, damages or other liability arising from the "
    "use of the program, including lost data and spoiled discs.";

// The box's picture: the program's name on a band of its colours.
QPixmap picture() {
  // The size matches the label it fills at (8, 8), so the pixmap shows unscaled.
  QPixmap pixmap(160, 200);
  pixmap.fill(QColor(0x10, 0x20, 0x48));
  QPainter painter(&pixmap);
  painter.setPen(QColor(0xE0, 0xE8, 0xFF));
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(16);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("MP3\nQuorvane"));
  return pixmap;
}

}  // namespace

// The title bar has the system menu, minimize and close but no maximize button; with the fixed
// size below, the window cannot be resized.
Taboutx::Taboutx(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("aboutx"));
  setWindowTitle(QStringLiteral("About MP3 Quorvane"));
  setFixedSize(536, 283);
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("Image1"));
  image->setGeometry(8, 8, 160, 200);
  image->setPixmap(picture());
  Version = new QLabel(QStringLiteral("VERSION- 2.7.0.0"), this);
  // Plain text, so no part of the label is read as markup.
  Version->setTextFormat(Qt::PlainText);
  Version->setObjectName(QStringLiteral("Version"));
  Version->setGeometry(180, 8, 340, 18);
  auto* credits = new QLabel(QStringLiteral("MP3 Quorvane - Digital CD Mastering\nKestrava Software\n"
                                            "MP3 decoding by libmpg123, MP3 encoding by LAME"),
                             this);
  credits->setTextFormat(Qt::PlainText);
  credits->setObjectName(QStringLiteral("Credits"));
  credits->setGeometry(180, 28, 340, 52);
  // The site is escaped before it goes into the anchor. A click opens it through the system, not
  // through a handler here.
  HomeLink = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(TMasterCommands::kMakerSite.toHtmlEscaped()), this);
  HomeLink->setObjectName(QStringLiteral("HomeLink"));
  HomeLink->setGeometry(180, 82, 340, 18);
  HomeLink->setTextFormat(Qt::RichText);
  HomeLink->setOpenExternalLinks(true);
  // Read-only, so the text can be selected and copied but not changed.
  Agreement = new QPlainTextEdit(QString::fromUtf8(kAgreement), this);
  Agreement->setObjectName(QStringLiteral("Memo1"));
  Agreement->setAccessibleName(QStringLiteral("License Agreement"));
  Agreement->setGeometry(180, 104, 348, 136);
  Agreement->setReadOnly(true);
  // The bar is always shown, so the text width does not shift when the text overflows.
  Agreement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button1 = new QPushButton(QStringLiteral("&Ok"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(448, 248, 80, 26);
  connect(Button1, &QPushButton::clicked, this, &Taboutx::Button1Click);
  // Above its owner and centred on it (on the desktop without one). It does not stay above
  // every window: a box or modal window opened after it must not go underneath.
  qv::PlaceOnOwner(this);
}

void Taboutx::keyPressEvent(QKeyEvent* event) {
  // Only Escape without modifiers closes the window; Shift+Escape and every other key go on to
  // QWidget's handler.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}
