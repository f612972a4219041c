/*
 * Draws a level meter from a LevelAnalyzer. setAnalyzer points the analyzer's onChanged at
 * readingChanged, after unhooking any previous analyzer, and the destructor unhooks as well; show
 * and hide set the analyzer's Shown flag; paintEvent keeps the pixels it drew in shownBar_ and
 * shownPeak_ so readingChanged can skip readings that move nothing.
 */
#include "app/widgets/mmlevel.h"

#include <QPainter>

#include "platform/audio/levelanalyzer.h"

namespace {
constexpr int kSegment = 3;  // a doted meter's segments: 2 pixels lit, 1 dark

QColor zoneColour(qv::MeterZone zone, bool lit) {
  static const QColor colours[] = {Qt::green, Qt::yellow, Qt::red};
  const QColor c = colours[int(zone)];
  return lit ? c : c.darker(400);
}
}  // namespace

TMMLevel::TMMLevel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills every pixel
}

TMMLevel::~TMMLevel() {
  if (analyzer_) analyzer_->onChanged = nullptr;
}

void TMMLevel::setAnalyzer(qv::LevelAnalyzer* analyzer) {
  if (analyzer_) analyzer_->onChanged = nullptr;
  analyzer_ = analyzer;
  if (analyzer_) analyzer_->onChanged = [this] { readingChanged(); };
  update();
}

void TMMLevel::readingChanged() {
  const int h = height();
  // Compared in pixels: at a height of 100, levels 0.503 and 0.507 both give 50 and cause no
  // repaint.
  if (int(analyzer_->Level() * h) != shownBar_ || int(analyzer_->Peak() * h) != shownPeak_) update();
}

void TMMLevel::showEvent(QShowEvent*) {
  if (analyzer_) analyzer_->Shown = true;
}

void TMMLevel::hideEvent(QHideEvent*) {
  if (analyzer_) analyzer_->Shown = false;
}

void TMMLevel::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // Reset first, so after an empty paint any reading differs and repaints.
  shownBar_ = shownPeak_ = -1;
  if (!analyzer_ || !analyzer_->Enabled) return;
  const qv::LevelAnalyzer& a = *analyzer_;
  const int h = height(), w = width();
  shownBar_ = int(a.Level() * h);
  shownPeak_ = int(a.Peak() * h);
  // Row by row from the bottom: each row in the colour of its zone, lit up to the bar.
  const int step = a.ActiveDoted || a.InactiveDoted ? kSegment : 1;
  for (int y0 = 0; y0 < h; y0 += step) {
    const bool lit = y0 < shownBar_;
    const bool doted = lit ? a.ActiveDoted : a.InactiveDoted;
    // Undoted unlit rows are left to the black background.
    if (!lit && !a.InactiveDoted) break;
    const int rows = doted ? kSegment - 1 : step;
    const qv::MeterZone zone = qv::ZoneOf(double(y0) / h, a.Point1, a.Point2);
    p.fillRect(QRect(0, h - y0 - rows, w, rows), zoneColour(zone, lit));
  }
  // The peak is a white line two pixels high: at a height of 100 and a peak of 0.5 it covers rows
  // 49 and 50 from the top.
  p.fillRect(QRect(0, std::max(0, h - shownPeak_ - 1), w, 2), Qt::white);
}
