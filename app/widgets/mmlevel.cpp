#include "app/widgets/mmlevel.h"

#include <QPainter>

#include "platform/audio/levelanalyzer.h"

TMMLevel::TMMLevel(QWidget* parent) : QWidget(parent) {}

TMMLevel::~TMMLevel() {
  if (analyzer_) analyzer_->onChanged = nullptr;
}

void TMMLevel::setAnalyzer(qv::LevelAnalyzer* analyzer) {
  if (analyzer_) analyzer_->onChanged = nullptr;
  analyzer_ = analyzer;
  if (analyzer_) analyzer_->onChanged = [this] { update(); };
  update();
}

void TMMLevel::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!analyzer_ || !analyzer_->Enabled) return;
  const int h = height();
  const int bar = int(analyzer_->Level() * h);
  QLinearGradient g(0, h, 0, 0);
  g.setColorAt(0, Qt::green);
  g.setColorAt(0.75, Qt::yellow);
  g.setColorAt(1, Qt::red);
  p.fillRect(QRect(0, h - bar, width(), bar), g);
  const int peak = h - int(analyzer_->Peak() * h);
  p.fillRect(QRect(0, std::max(0, peak - 1), width(), 2), Qt::white);
}
