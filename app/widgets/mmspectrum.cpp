#include "app/widgets/mmspectrum.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/audio/spectrumanalyzer.h"

using qv::SpectrumKind;

TMMSpectrum::TMMSpectrum(QWidget* parent) : QWidget(parent) {}

TMMSpectrum::~TMMSpectrum() {
  if (analyzer_) analyzer_->onChanged = nullptr;
}

void TMMSpectrum::setAnalyzer(qv::SpectrumAnalyzer* analyzer) {
  if (analyzer_) analyzer_->onChanged = nullptr;
  analyzer_ = analyzer;
  if (analyzer_) analyzer_->onChanged = [this] { update(); };
  update();
}

void TMMSpectrum::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  if (!analyzer_ || !analyzer_->Enabled) return;
  const auto& bins = analyzer_->Bins();
  const int n = int(bins.size());
  if (n == 0) return;
  const int w = width(), h = height();
  auto xOf = [&](int k) { return double(k) * w / n; };
  auto yOf = [&](float v) { return h - double(v) * h; };
  p.setPen(QColor(0, 200, 255));
  switch (analyzer_->Kind) {
    case SpectrumKind::Dots:
      for (int k = 0; k < n; ++k) p.drawPoint(QPointF(xOf(k), yOf(bins[k])));
      break;
    case SpectrumKind::Lines: {
      QPainterPath path(QPointF(0, yOf(bins[0])));
      for (int k = 1; k < n; ++k) path.lineTo(xOf(k), yOf(bins[k]));
      p.drawPath(path);
      break;
    }
    case SpectrumKind::VLines:
    case SpectrumKind::Peaks:
      for (int k = 0; k < n; ++k) p.drawLine(QPointF(xOf(k), h), QPointF(xOf(k), yOf(bins[k])));
      break;
    case SpectrumKind::Bars: {
      // Sixteen bars, each the loudest of its bins.
      const int bars = 16;
      for (int b = 0; b < bars; ++b) {
        float v = 0;
        for (int k = b * n / bars; k < (b + 1) * n / bars; ++k) v = std::max(v, bins[k]);
        const double x0 = double(b) * w / bars;
        p.fillRect(QRectF(x0 + 1, yOf(v), double(w) / bars - 2, h - yOf(v)), QColor(0, 200, 255));
      }
      break;
    }
    case SpectrumKind::Scroll: {
      if (scroll_.size() != size()) {
        scroll_ = QImage(size(), QImage::Format_RGB32);
        scroll_.fill(Qt::black);
      }
      // One column per reading, moving left; the frequency runs upward.
      QImage next(size(), QImage::Format_RGB32);
      next.fill(Qt::black);
      QPainter q(&next);
      q.drawImage(-1, 0, scroll_);
      for (int y = 0; y < h; ++y) {
        const int k = std::min(n - 1, (h - 1 - y) * n / std::max(1, h));
        const int level = int(bins[k] * 255);
        q.setPen(QColor(level, level, 255 - level / 2));
        q.drawPoint(w - 1, y);
      }
      q.end();
      scroll_ = next;
      p.drawImage(0, 0, scroll_);
      break;
    }
  }
}
