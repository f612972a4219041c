#include "app/mainwindow/splash.h"

#include <QEventLoop>
#include <QLinearGradient>
#include <QPainter>
#include <QSplashScreen>
#include <QTimer>

namespace {

QPixmap splashPicture() {
  QPixmap pixmap(464, 188);
  QPainter p(&pixmap);
  QLinearGradient sky(0, 0, 0, 188);
  sky.setColorAt(0, QColor(18, 24, 48));
  sky.setColorAt(1, QColor(52, 70, 120));
  p.fillRect(pixmap.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  // A disc.
  p.setPen(QPen(QColor(200, 210, 235), 2));
  p.setBrush(QColor(120, 140, 190));
  p.drawEllipse(QPointF(380, 94), 62, 62);
  p.setBrush(QColor(18, 24, 48));
  p.drawEllipse(QPointF(380, 94), 10, 10);
  p.setPen(QColor(240, 240, 250));
  QFont title = p.font();
  title.setPointSize(20);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(20, 40, 320, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MP3 Quorvane 2.7"));
  QFont sub = p.font();
  sub.setPointSize(10);
  sub.setBold(false);
  p.setFont(sub);
  p.drawText(QRect(20, 84, 320, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QV Edition - Digital CD Mastering"));
  p.drawText(QRect(20, 140, 320, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestrava"));
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(0, 0, 463, 187);
  return pixmap;
}

}  // namespace

void ShowSplashScreen(int ms) {
  if (ms <= 0) return;
  QSplashScreen splash(splashPicture());
  splash.setObjectName(QStringLiteral("splash"));
  splash.show();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
