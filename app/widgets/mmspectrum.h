#pragma once
// The spectrum display: draws a SpectrumAnalyzer's bins as dots, lines, vertical lines,
// bars, peaks or a scrolling picture, by the analyser's Kind.
#include <QImage>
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

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  qv::SpectrumAnalyzer* analyzer_ = nullptr;
  QImage scroll_;
  int paints_ = 0;
};
