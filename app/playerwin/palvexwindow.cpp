/*
 * Builds the cue tool window: three rows, each an LCD indicator with a Store and a Recall picture
 * button. Every control forwards to the TPlayer with its row's 1-based memory number. The buttons'
 * pictures are drawn at run time as captioned colour blocks. The player writes the indicators
 * through setIndicatorText, which maps 1 to 3 onto quorvane1..quorvane3.
 */
#include "app/playerwin/palvexwindow.h"

#include <QGridLayout>
#include <QPainter>

#include "app/player/player.h"
#include "app/widgets/imagebutton.h"
#include "app/widgets/lcdindicator.h"
#include "app/widgets/windowkeys.h"

namespace {

QPixmap captioned(const QString& text, QColor colour) {
  // A 44 by 18 block with the text centred in white; the colour alone tells the button's states
  // apart.
  QPixmap pixmap(44, 18);
  pixmap.fill(colour);
  QPainter p(&pixmap);
  p.setPen(Qt::white);
  p.drawText(pixmap.rect(), Qt::AlignCenter, text);
  return pixmap;
}

TImageButton* cueButton(QWidget* parent, const QString& name, const QString& text) {
  auto* b = new TImageButton(parent);
  b->setObjectName(name);
  b->setBitmap(captioned(text, QColor(40, 40, 60)));
  b->setBitmapOver(captioned(text, QColor(60, 60, 100)));
  b->setBitmapDown(captioned(text, QColor(20, 20, 30)));
  // The released picture matches the normal one, so the button returns to its resting look.
  b->setBitmapUp(captioned(text, QColor(40, 40, 60)));
  return b;
}

}  // namespace

TPalvexToolWindow::TPalvexToolWindow(qv::TPlayer* player, QWidget* parent)
    : QWidget(parent, Qt::Tool), player_(player) {
  setObjectName(QStringLiteral("ToolWindow973"));
  setWindowTitle(QStringLiteral("Palvex-Interface"));
  auto* grid = new QGridLayout(this);
  // Pointers to the members let one loop create each row and still fill the named fields; index i
  // of every array is row i.
  TLCDIndicator** indicators[] = {&quorvane1, &quorvane2, &quorvane3};
  TImageButton** stores[] = {&ImageButton6, &ImageButton11, &ImageButton10};
  TImageButton** recalls[] = {&ImageButton7, &ImageButton9, &ImageButton12};
  const char* storeNames[] = {"ImageButton6", "ImageButton11", "ImageButton10"};
  const char* recallNames[] = {"ImageButton7", "ImageButton9", "ImageButton12"};
  for (int i = 0; i < 3; ++i) {
    const int memory = i + 1;
    auto* lcd = new TLCDIndicator(11, this);
    lcd->setObjectName(QStringLiteral("quorvane%1").arg(memory));
    *indicators[i] = lcd;
    *stores[i] = cueButton(this, QString::fromLatin1(storeNames[i]), QStringLiteral("Store"));
    *recalls[i] = cueButton(this, QString::fromLatin1(recallNames[i]), QStringLiteral("Recall"));
    // A picture button has no caption a screen reader can read.
    (*stores[i])->setAccessibleName(QStringLiteral("Store cue %1").arg(memory));
    (*recalls[i])->setAccessibleName(QStringLiteral("Recall cue %1").arg(memory));
    lcd->setAccessibleName(QStringLiteral("Cue %1 time").arg(memory));
    grid->addWidget(lcd, i, 0);
    grid->addWidget(*stores[i], i, 1);
    grid->addWidget(*recalls[i], i, 2);
    // memory is captured by value, so each row's handlers keep their own number, 1 to 3, after the
    // loop.
    connect(lcd, &TLCDIndicator::OnMouseDown, this, [this, memory] { player_->IndicatorMouseDown(memory); });
    connect(*stores[i], &TImageButton::OnClick, this, [this, memory] { player_->StoreCue(memory); });
    connect(*recalls[i], &TImageButton::OnClick, this, [this, memory] { player_->RecallCue(memory); });
  }
  // A tool window goes with Escape as a dialog does; F6 brings it back.
  qv::CloseOnEscape(this);
}

TLCDIndicator* TPalvexToolWindow::indicator(int i) const {
  // Any number outside 1 to 3 gives nullptr, which setIndicatorText then ignores.
  return i == 1 ? quorvane1 : i == 2 ? quorvane2 : i == 3 ? quorvane3 : nullptr;
}

void TPalvexToolWindow::setIndicatorText(int i, const QString& text) {
  if (TLCDIndicator* lcd = indicator(i)) lcd->setText(text);
}
