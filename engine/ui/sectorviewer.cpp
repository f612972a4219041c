#include "engine/ui/sectorviewer.h"

#include <QFontDatabase>

#include "engine/tools/sectordump.h"

TSectorViewer::TSectorViewer(QWidget* owner) : QPlainTextEdit(owner) {
  setObjectName(QStringLiteral("SectorViewer"));
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont courier(QStringLiteral("Courier"));
  courier.setStyleHint(QFont::Monospace);
  setFont(courier);
}

void TSectorViewer::ShowSector(const uint8_t* buffer, size_t count) {
  QString text = DumpBytes(buffer, count);
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  setPlainText(text);
}
