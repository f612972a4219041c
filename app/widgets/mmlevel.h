#pragma once
// The level meter display: draws a LevelAnalyzer's bar and held peak, upward, in the
// colours of its zones, as segments when the meter is doted.
#include <QWidget>

namespace qv {
class LevelAnalyzer;
}

class TMMLevel : public QWidget {
  Q_OBJECT
 public:
  explicit TMMLevel(QWidget* parent = nullptr);
  ~TMMLevel() override;
  // The reading shown; the widget repaints when a reading moves the bar or the peak by
  // a pixel.
  void setAnalyzer(qv::LevelAnalyzer* analyzer);
  qv::LevelAnalyzer* analyzer() const { return analyzer_; }
  int paints() const { return paints_; }
  QSize sizeHint() const override { return {12, 100}; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void readingChanged();
  qv::LevelAnalyzer* analyzer_ = nullptr;
  int paints_ = 0;
  int shownBar_ = -1, shownPeak_ = -1;  // pixels of the last paint
};
