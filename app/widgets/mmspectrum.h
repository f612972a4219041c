#pragma once
// The spectrum display: draws a SpectrumAnalyzer's columns as dots, lines, vertical
// lines, bars, peaks or a scrolling picture, by the analyser's Kind and look; in stereo
// the left channel above the right.
#include <QImage>
#include <QVector>
#include <QWidget>

namespace qv {
class SpectrumAnalyzer;
}

class TMMSpectrum : public QWidget {
  Q_OBJECT
 public:
  explicit TMMSpectrum(QWidget* parent = nullptr);
  ~TMMSpectrum() override;
  void setAnalyzer(qv::SpectrumAnalyzer* analyzer);
  qv::SpectrumAnalyzer* analyzer() const { return analyzer_; }
  int paints() const { return paints_; }
  QSize sizeHint() const override { return {160, 60}; }
  // Bars across the display in the bars kind.
  static constexpr int kBars = 16;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void readingChanged();
  // The pixel heights a paint of the current reading shows, to skip paints that would
  // show nothing new.
  QVector<int> heights() const;
  void drawChannel(QPainter& p, const QRect& area, int channel);
  void scroll();
  // A bar of the full height, lit or unlit, in the zone colours and doted as set.
  const QImage& barPicture(int height, int width, bool lit);
  qv::SpectrumAnalyzer* analyzer_ = nullptr;
  QImage scroll_;
  QImage litBar_, unlitBar_;
  QVector<int> litKey_, unlitKey_;
  QVector<int> shown_;
  int paints_ = 0;
};
