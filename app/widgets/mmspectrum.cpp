/*
 * Draws a SpectrumAnalyzer reading. setAnalyzer points the analyzer's onChanged at readingChanged;
 * in the scroll kind each reading shifts scroll_ one pixel left and adds a new right column, then
 * repaints, while in the other kinds heights() is compared with shown_, the heights of the last
 * paint, and only a difference repaints. paintEvent draws each channel through drawChannel, whose
 * bars are copied from the pictures cached by barPicture.
 */
#include "app/widgets/mmspectrum.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/audio/spectrumanalyzer.h"

using qv::SpectrumKind;

namespace {
constexpr int kSegment = 3;  // doted bars: 2 pixels lit, 1 dark

// The unlit colour is the zone colour darkened fourfold.
QColor zoneColour(const qv::SpectrumAnalyzer& a, double v, bool lit = true) {
  static const QColor colours[] = {QColor(0, 200, 255), Qt::yellow, Qt::red};
  const QColor c = colours[int(qv::ZoneOf(v, a.Point1, a.Point2))];
  return lit ? c : c.darker(400);
}

bool stereo(const qv::SpectrumAnalyzer& a) { return a.Mode == qv::SpectrumMode::Stereo; }
}  // namespace

TMMSpectrum::TMMSpectrum(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint fills every pixel
}

TMMSpectrum::~TMMSpectrum() {
  if (analyzer_) analyzer_->onChanged = nullptr;
}

void TMMSpectrum::setAnalyzer(qv::SpectrumAnalyzer* analyzer) {
  if (analyzer_) analyzer_->onChanged = nullptr;
  analyzer_ = analyzer;
  if (analyzer_) analyzer_->onChanged = [this] { readingChanged(); };
  // Forgets the last paint's heights, so the next reading repaints.
  shown_.clear();
  update();
}

void TMMSpectrum::showEvent(QShowEvent*) {
  if (analyzer_) analyzer_->Shown = true;
}

void TMMSpectrum::hideEvent(QHideEvent*) {
  if (analyzer_) analyzer_->Shown = false;
}

QVector<int> TMMSpectrum::heights() const {
  const qv::SpectrumAnalyzer& a = *analyzer_;
  const int channels = stereo(a) ? 2 : 1;
  // Each channel gets half the height in stereo: 61 pixels give 30 per channel.
  const int h = height() / channels;
  const int count = a.Kind == SpectrumKind::Bars ? kBars : width();
  QVector<int> out;
  // Kind and size lead the vector, so a change of either differs from shown_ and repaints.
  out << int(a.Kind) << width() << height();
  for (int c = 0; c < channels; ++c) {
    for (float v : a.Columns(count, c)) out << int(v * h);
    if (a.Kind == SpectrumKind::Peaks)
      for (float v : a.Columns(count, c, true)) out << int(v * h);
  }
  return out;
}

void TMMSpectrum::readingChanged() {
  // Every reading adds a column, so the picture always changes.
  if (analyzer_->Kind == SpectrumKind::Scroll) {
    scroll();
    update();
    return;
  }
  if (heights() != shown_) update();
}

void TMMSpectrum::scroll() {
  const qv::SpectrumAnalyzer& a = *analyzer_;
  // A new size starts a fresh black picture; the earlier columns are lost.
  if (scroll_.size() != size()) {
    scroll_ = QImage(size(), QImage::Format_RGB32);
    scroll_.fill(Qt::black);
  }
  // One column per reading, moving left; the frequency runs upward.
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  const qsizetype line = scroll_.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(scroll_.bits() + y * line);
    std::move(row + 1, row + w, row);
  }
  const QVector<float> column = a.Columns(h);
  for (int y = 0; y < h; ++y) {
    // The first column value lands on the bottom row. A level of 0 gives blue (0, 0, 255); 255
    // gives (255, 255, 128).
    const int level = int(column[h - 1 - y] * 255);
    scroll_.setPixel(w - 1, y, qRgb(level, level, 255 - level / 2));
  }
}

void TMMSpectrum::drawChannel(QPainter& p, const QRect& area, int channel) {
  const qv::SpectrumAnalyzer& a = *analyzer_;
  // A value of 0 maps to bottom and a value of 1 to the area's top.
  const int w = area.width(), h = area.height(), x0 = area.x(), bottom = area.bottom() + 1;
  if (a.DrawGrid) {
    p.setPen(QColor(60, 60, 60));
    for (double f : a.GridFrequencies()) {
      // Frequencies with a negative position get no line.
      const double at = a.AxisPosition(f);
      if (at >= 0) p.drawLine(QPointF(x0 + at * w, area.top()), QPointF(x0 + at * w, bottom - 1));
    }
    // Three lines split the height into quarters.
    for (int q = 1; q < 4; ++q) p.drawLine(x0, area.top() + h * q / 4, x0 + w - 1, area.top() + h * q / 4);
  }
  auto yOf = [&](float v) { return bottom - double(v) * h; };
  // A vertical bar from the bottom to v over [x, x + width): copied from the pictures of
  // a fully lit and a fully unlit bar, so a paint costs two copies per bar.
  const int barWidth = std::max(1, int(std::ceil(double(w) / kBars)));
  const QImage& lit = barPicture(h, barWidth, true);
  const QImage& unlit = barPicture(h, barWidth, false);
  auto bar = [&](double x, double width, float v) {
    // The lit picture gives its bottom rows up to the value; the unlit one gives the rows above.
    const int on = std::clamp(int(v * h), 0, h);
    const int cols = std::max(1, int(width));
    if (on > 0) p.drawImage(QPointF(x, bottom - on), lit, QRect(0, h - on, cols, on));
    if (a.DrawInactive && on < h) p.drawImage(QPointF(x, area.top()), unlit, QRect(0, 0, cols, h - on));
  };
  switch (a.Kind) {
    case SpectrumKind::Dots: {
      const QVector<float> cols = a.Columns(w, channel);
      for (int x = 0; x < w; ++x) {
        p.setPen(zoneColour(a, cols[x]));
        p.drawPoint(QPointF(x0 + x, yOf(cols[x])));
      }
      break;
    }
    case SpectrumKind::Lines: {
      const QVector<float> cols = a.Columns(w, channel);
      // value(0) gives 0 when there are no columns, where [0] would be out of range.
      QPainterPath path(QPointF(x0, yOf(cols.value(0))));
      for (int x = 1; x < w; ++x) path.lineTo(x0 + x, yOf(cols[x]));
      // The whole line is drawn in the lowest zone's colour.
      p.setPen(zoneColour(a, 0));
      p.drawPath(path);
      break;
    }
    case SpectrumKind::VLines:
    case SpectrumKind::Peaks: {
      const QVector<float> cols = a.Columns(w, channel);
      for (int x = 0; x < w; ++x) bar(x0 + x, 1, cols[x]);
      if (a.Kind == SpectrumKind::Peaks) {
        const QVector<float> peaks = a.Columns(w, channel, true);
        p.setPen(Qt::white);
        for (int x = 0; x < w; ++x) p.drawPoint(QPointF(x0 + x, yOf(peaks[x])));
      }
      break;
    }
    case SpectrumKind::Bars: {
      const QVector<float> cols = a.Columns(kBars, channel);
      // One pixel is left empty on each side of each bar: at a width of 160, bar 0 starts at x = 1
      // and is 8 wide.
      for (int b = 0; b < kBars; ++b) bar(x0 + double(b) * w / kBars + 1, double(w) / kBars - 2, cols[b]);
      break;
    }
    case SpectrumKind::Scroll: break;
  }
}

const QImage& TMMSpectrum::barPicture(int height, int width, bool lit) {
  const qv::SpectrumAnalyzer& a = *analyzer_;
  // Any change in size, zone points or doting rebuilds the picture; otherwise the cached one is
  // returned.
  const QVector<int> key = {height, width, a.Point1, a.Point2, a.ActiveDoted, a.InactiveDoted};
  QImage& picture = lit ? litBar_ : unlitBar_;
  QVector<int>& made = lit ? litKey_ : unlitKey_;
  if (made == key && !picture.isNull()) return picture;
  picture = QImage(width, std::max(1, height), QImage::Format_RGB32);
  picture.fill(Qt::black);
  const bool doted = lit ? a.ActiveDoted : a.InactiveDoted;
  // Row y counts from the bottom; a doted bar leaves every third row dark.
  for (int y = 0; y < height; ++y) {
    // Rows 2, 5, 8 and so on from the bottom stay black.
    if (doted && y % kSegment == kSegment - 1) continue;
    // Each segment takes the colour of its lowest row: doted row 4 uses 3 / height.
    const QRgb colour = zoneColour(a, double(y - y % (doted ? kSegment : 1)) / height, lit).rgb();
    // Flipped, so row y counts up from the picture's bottom.
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(height - 1 - y));
    std::fill(row, row + width, colour);
  }
  made = key;
  return picture;
}

void TMMSpectrum::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  shown_.clear();
  if (!analyzer_ || !analyzer_->Enabled) return;
  if (analyzer_->Kind == SpectrumKind::Scroll) {
    // Rebuilds the picture when the size has changed since the last reading.
    if (scroll_.size() != size()) scroll();
    p.drawImage(0, 0, scroll_);
    return;
  }
  shown_ = heights();
  if (stereo(*analyzer_)) {
    // With an odd height the last row stays black.
    const int half = height() / 2;
    drawChannel(p, QRect(0, 0, width(), half), 0);
    drawChannel(p, QRect(0, half, width(), half), 1);
  } else {
    drawChannel(p, rect(), 0);
  }
}
